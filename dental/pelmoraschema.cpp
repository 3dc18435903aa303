#include "dental/pelmoraschema.h"

namespace dental {

using platform::ColumnType;

const platform::SchemaDef &pelmoraSchema()
{
    static const platform::SchemaDef schema = [] {
        using namespace names;
        platform::SchemaDef s;
        s.tables = {
            {kNames, {{kPatientName, ColumnType::Text}}, {}},
            {kPersonal,
             {{kSex, ColumnType::Text},
              {kAge, ColumnType::Text},
              {kResidence, ColumnType::Text},
              {kPhone, ColumnType::Text},
              {kMaritalStatus, ColumnType::Text}},
             {}},
            {kPrevious, {{kPreviousIllnesses, ColumnType::Memo}}, {}},
            {kRecent, {{kRecentIllnesses, ColumnType::Memo}}, {}},
        };
        return s;
    }();
    return schema;
}

platform::SchemaDef tableSchema(const QString &table)
{
    platform::SchemaDef one;
    for (const platform::TableDef &t : pelmoraSchema().tables) {
        if (t.name == table)
            one.tables << t;
    }
    return one;
}

} // namespace dental
