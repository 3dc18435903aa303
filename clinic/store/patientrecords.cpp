#include "clinic/store/patientrecords.h"

#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visits.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"

#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::RecordSource;

namespace clinic {

PatientRecords::PatientRecords(platform::Database &db, QObject *parent)
    : QObject(parent), m_db(db), m_patients(new RecordSource(this)), m_visits(new RecordSource(this)),
      m_examination(new RecordSource(this)), m_prescription(new RecordSource(this))
{
    for (auto [source, name] : {std::pair{m_patients, u"DatPerson"_s},
                                {m_visits, u"DatVisit"_s},
                                {m_examination, u"Datvisit1"_s},
                                {m_prescription, u"DatMedicine"_s}}) {
        source->setObjectName(name);
        source->setDatabase(&m_db);
    }
    m_patients->setTable(u"tab_person"_s, {}, {}, u"\"id\""_s);
    connect(m_patients, &RecordSource::currentRowChanged, this, &PatientRecords::patientMoved);
    connect(m_visits, &RecordSource::currentRowChanged, this, &PatientRecords::visitMoved);
}

PatientRecords::~PatientRecords() = default;

template<class Operation> bool PatientRecords::run(DbError *error, Operation operation)
{
    ++m_depth;
    DbError e;
    const bool ok = operation(&e);
    --m_depth;
    if (m_depth == 0) {
        // The operation's own failure says it all; else a load it set off
        // is told once.
        const DbError nested = std::exchange(m_nestedError, DbError());
        if (ok && nested)
            emit loadFailed(nested, m_nestedStep);
    }
    if (!ok && error)
        *error = e;
    return ok;
}

void PatientRecords::loaded(bool ok, const DbError &error, LoadStep step)
{
    if (m_depth > 0) {
        if (!ok && !m_nestedError) {
            m_nestedError = error;
            m_nestedStep = step;
        }
        return;
    }
    const DbError nested = std::exchange(m_nestedError, DbError());
    if (!ok)
        emit loadFailed(error, step);
    else if (nested)
        emit loadFailed(nested, m_nestedStep);
}

bool PatientRecords::open(DbError *error)
{
    m_open = false;
    if (!m_patients->requery(error))
        return false;
    m_open = true;
    patientMoved(); // what follows the first patient fails as after any move
    return true;
}

void PatientRecords::patientMoved()
{
    if (!m_open)
        return;
    ++m_depth;
    DbError e;
    LoadStep step = LoadStep::Reading;
    const bool ok = readVisits(&e, &step);
    --m_depth;
    loaded(ok, e, step);
}

void PatientRecords::visitMoved()
{
    if (!m_open)
        return;
    ++m_depth;
    DbError e;
    LoadStep step = LoadStep::Reading;
    const bool ok = readVisit(&e, &step);
    --m_depth;
    loaded(ok, e, step);
}

bool PatientRecords::readVisits(DbError *error, LoadStep *step)
{
    const QVariant id = m_patients->hasCurrentRow() ? m_patients->value(u"id"_s) : QVariant();
    m_visits->setTable(u"tab_visit"_s, u"\"id_person\" = ?"_s, {id}, u"\"idkey\""_s);
    *step = LoadStep::Reading;
    if (m_visits->requery(error))
        return true;
    if (m_visits->isDirty()) {
        // An edit of the last patient's visit that could not be stored goes,
        // so that none of that patient's visits stays under this one.
        *step = LoadStep::Storing;
        m_visits->cancelUpdate();
        std::ignore = m_visits->requery(); // a failure here is the one already in error
    }
    return false;
}

bool PatientRecords::readVisit(DbError *error, LoadStep *step)
{
    const QVariant key = m_visits->hasCurrentRow() ? m_visits->value(u"idkey"_s) : QVariant();
    m_examination->setTable(u"tab_visit1"_s, u"\"id_m\" = ?"_s, {key});
    if (!m_examination->requery(error)) {
        // Refused edits of the examination row stay, as at every store.
        *step = m_examination->isDirty() ? LoadStep::Storing : LoadStep::Reading;
        return false;
    }
    *step = LoadStep::Reading;
    return readPrescription(error);
}

bool PatientRecords::readPrescription(DbError *error)
{
    emit prescriptionAboutToLoad();
    m_prescriptionVisit = m_visits->value(u"idkey"_s).toLongLong();
    m_prescription->setTable(u"Tab_Medicine_Per"_s, u"\"id_m\" = ?"_s, {m_prescriptionVisit});
    DbError e;
    bool ok = m_prescription->requery(&e);
    if (!ok && m_prescription->isDirty()) {
        m_prescription->cancelUpdate();
        e = DbError();
        ok = m_prescription->requery(&e);
    }
    emit prescriptionLoaded();
    if (!ok && error)
        *error = e;
    return ok;
}

bool PatientRecords::loadVisits(DbError *error)
{
    return run(error, [this](DbError *e) {
        LoadStep step;
        return readVisits(e, &step);
    });
}

bool PatientRecords::loadPrescription(DbError *error)
{
    return run(error, [this](DbError *e) { return readPrescription(e); });
}

bool PatientRecords::storePending(DbError *error, Part *refused)
{
    Part part = Part::None;
    if (m_visits->isDirty() && !m_visits->update(error))
        part = Part::Visit;
    else if (m_patients->isDirty() && !m_patients->update(error))
        part = Part::Patient;
    else if (m_examination->isDirty() && !m_examination->update(error))
        part = Part::Examination;
    if (refused)
        *refused = part;
    return part == Part::None;
}

PatientRecords::MoveResult PatientRecords::movePatient(Move move)
{
    using Outcome = MoveResult::Outcome;
    MoveResult r;
    if (!storePending(&r.error, &r.refused)) {
        r.outcome = Outcome::Refused;
        return r;
    }
    // Every edit is stored: the moves below have nothing left to store, and
    // what they fail to read is said by loadFailed.
    switch (move) {
    case Move::First:
    case Move::Last:
        if (!catchUpPatients(&r.error)) {
            r.outcome = Outcome::Refused;
            return r;
        }
        std::ignore = move == Move::First ? m_patients->moveFirst() : m_patients->moveLast();
        return r;
    case Move::Next:
        if (m_patients->currentRow() >= m_patients->rowCount() - 1) {
            std::ignore = m_patients->moveLast();
            r.outcome = Outcome::AtEnd;
            return r;
        }
        std::ignore = m_patients->moveNext();
        return r;
    case Move::Previous:
        if (m_patients->currentRow() <= 0) {
            std::ignore = m_patients->moveFirst();
            r.outcome = Outcome::AtEnd;
            return r;
        }
        std::ignore = m_patients->movePrevious();
        return r;
    }
    return r;
}

bool PatientRecords::catchUpPatients(DbError *error)
{
    return run(error, [this](DbError *e) { return m_patients->catchUp(e); });
}

std::optional<qint64> PatientRecords::countPatients(DbError *error)
{
    // The source keeps its count through its own adds and deletes; a second
    // program writing to the file is seen here, without a count of the whole
    // table on every move.
    if (!catchUpPatients(error))
        return std::nullopt;
    return m_patients->rowCount();
}

bool PatientRecords::refreshPatients(DbError *error)
{
    if (!storePending(error))
        return false;
    return run(error, [this](DbError *e) {
        const QVariant id = m_patients->value(u"id"_s);
        if (!m_patients->requery(e))
            return false;
        // A patient deleted meanwhile leaves the first patient.
        return m_patients->findFirst(u"id"_s, id, e) || !*e;
    });
}

bool PatientRecords::addPatient(QDate today, DbError *error)
{
    return run(error, [this, today](DbError *e) {
        // The new patient sorts last: only it is read, not every patient again.
        if (!clinic::addPatient(m_db, today, e) || !m_patients->appendNewRows(e))
            return false;
        std::ignore = m_patients->moveLast(); // appendNewRows stored every edit
        return true;
    });
}

std::optional<PatientRecords::PatientDeleted> PatientRecords::deletePatient(QDate today, DbError *error)
{
    std::optional<PatientDeleted> result;
    run(error, [&](DbError *e) {
        const QVariant n = m_db.scalar(u"SELECT count(*) FROM \"tab_person\""_s, {}, e);
        if (*e)
            return false;
        // What was typed into the patient being deleted goes with it.
        m_visits->cancelUpdate();
        m_patients->cancelUpdate();
        // The patient that follows is the one on file now, perhaps one
        // another workstation added; one deleted there is gone already.
        if (!m_patients->catchUp(e))
            return false;
        const bool goneElsewhere = !m_patients->hasCurrentRow();
        if (n.toLongLong() > 1 || (goneElsewhere && n.toLongLong() > 0)) {
            if (!goneElsewhere && !m_patients->deleteCurrent(e))
                return false;
            // The edits went with the deleted row: the moves have nothing to store.
            std::ignore = m_patients->moveNext();
            if (m_patients->isAfterLast())
                std::ignore = m_patients->moveFirst();
            result = PatientDeleted::Deleted;
            return true;
        }
        if (!resetRegister(m_db, today, e) || !m_patients->requery(e))
            return false;
        result = PatientDeleted::RegisterReset;
        return true;
    });
    return result;
}

bool PatientRecords::addVisit(QDate today, DbError *error)
{
    return run(error, [this, today](DbError *e) {
        const qint64 patient = m_patients->value(u"id"_s).toLongLong();
        // The new visit sorts last: it joins the list without a re-read.
        if (!visits::addVisit(m_db, patient, today, e) || !m_visits->appendNewRows(e))
            return false;
        std::ignore = m_visits->moveLast(); // appendNewRows stored every edit
        return true;
    });
}

std::optional<PatientRecords::VisitDeleted> PatientRecords::deleteVisit(QDate today, DbError *error)
{
    std::optional<VisitDeleted> result;
    run(error, [&](DbError *e) {
        m_visits->cancelUpdate();
        if (m_visits->rowCount() > 1) {
            if (!m_visits->deleteCurrent(e))
                return false;
            // The edits went with the deleted row: the moves have nothing to store.
            std::ignore = m_visits->moveNext();
            if (m_visits->isAfterLast())
                std::ignore = m_visits->moveFirst();
            result = VisitDeleted::Deleted;
            return true;
        }
        const qint64 patient = m_patients->value(u"id"_s).toLongLong();
        if (!visits::replaceVisits(m_db, patient, today, e) || !m_visits->requery(e))
            return false;
        result = VisitDeleted::Replaced;
        return true;
    });
    return result;
}

std::optional<int> PatientRecords::purgePrescriptionPlaceholders(Placeholders which, DbError *error)
{
    QString sql = u"DELETE FROM \"Tab_Medicine_Per\" WHERE \"N_D\" = '.'"_s;
    if (which == Placeholders::DotsAndBlanks)
        sql += u" OR \"N_D\" = ' '"_s;
    const auto deleted = m_db.exec(sql, {}, error);
    if (!deleted)
        return std::nullopt;
    return int(*deleted);
}

bool PatientRecords::rereadPrescription(DbError *error)
{
    if (m_prescription->table().isEmpty())
        return true;
    return run(error, [this](DbError *e) {
        const qint64 id = m_prescription->currentRowId();
        if (!m_prescription->requery(e))
            return false;
        if (id >= 0 && !m_prescription->findFirstWhere(u"\"_rid\" = ?"_s, {id}, e)) {
            if (*e)
                return false;
            // Just re-read: the move has nothing pending to store.
            std::ignore = m_prescription->moveTo(m_prescription->rowCount());
        }
        return true;
    });
}

} // namespace clinic
