#pragma once

#include "platform/db/history.h"
#include "platform/db/schema.h"

#include <QList>

namespace clinic {

// Every table, stored query and cascade rule of Kalvaro.mdb, as data for the
// schema creator. Built once, on first use.
const platform::SchemaDef &clinicSchema();

// The tables whose every change the history records, each with the patient
// a row belongs to.
const QList<platform::TrackedTable> &historyTables();

// The steps that carry an older Kalvaro.mdb forward, oldest first (also
// clinicSchema().migrations). Append new ones in clinicschema.cpp.
QList<platform::Migration> migrations();

} // namespace clinic
