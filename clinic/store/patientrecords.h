#pragma once

#include "platform/db/dberror.h"

#include <QDate>
#include <QObject>

#include <optional>

namespace platform {
class Database;
class RecordSource;
} // namespace platform

namespace clinic {

// The main window's linked records: the patients (DatPerson), the current
// patient's visits (DatVisit), the current visit's examination row of
// tab_visit1 (Datvisit1) and its prescription (DatMedicine). Each is read
// again when the one above it moves; the rules for adding and deleting
// patients and visits are here. No widgets: a window binds its controls to
// the sources and shows what fails.
class PatientRecords : public QObject {
    Q_OBJECT
public:
    explicit PatientRecords(platform::Database &db, QObject *parent = nullptr);
    ~PatientRecords() override;

    platform::RecordSource *patients() const { return m_patients; }
    platform::RecordSource *visits() const { return m_visits; }
    platform::RecordSource *examination() const { return m_examination; }
    platform::RecordSource *prescription() const { return m_prescription; }

    // Reads the patients (the register must be open and seeded), moves to
    // the first and from then on keeps the others following them. False
    // only when the patients cannot be read; the visits' load says its
    // failure as after any move (loadFailed).
    bool open(platform::DbError *error = nullptr);
    bool isOpen() const { return m_open; }

    // Which of the linked sources refused its pending edits.
    enum class Part { None, Visit, Patient, Examination };
    // Stores the pending edits of the visit, the patient and the
    // examination row, in that order; the first refusal stops it, and what
    // was typed stays.
    bool storePending(platform::DbError *error = nullptr, Part *refused = nullptr);

    // Reads the current patient's visits again (and with them the first
    // visit's examination row and medicines). When that fails no visit of
    // another patient stays: a visit edit that could not be stored goes.
    bool loadVisits(platform::DbError *error = nullptr);
    // Reads the current visit's medicines again. A row still being typed is
    // stored first; one the store refuses is dropped alone.
    bool loadPrescription(platform::DbError *error = nullptr);
    // The visit whose medicines the prescription holds; a new row gets its key.
    qint64 prescriptionVisit() const { return m_prescriptionVisit; }

    // One move of the user through the patients: the pending edits are
    // stored first (a refusal stops it, and says which part), the first and
    // last see what other workstations added or deleted, and a move past
    // either end stays on the last or first patient and says so. A failed
    // read of what follows the move is said by loadFailed, as after any move.
    enum class Move { First, Previous, Next, Last };
    struct MoveResult {
        enum class Outcome { Moved, AtEnd, Refused };
        Outcome outcome = Outcome::Moved;
        Part refused = Part::None;
        platform::DbError error;
    };
    MoveResult movePatient(Move move);

    // Sees the patients other workstations added or deleted since they were
    // read, staying on the current one.
    bool catchUpPatients(platform::DbError *error = nullptr);
    // The number of patients, with what other workstations added or deleted.
    std::optional<qint64> countPatients(platform::DbError *error = nullptr);
    // Stores pending edits, reads the patients again and comes back to the
    // current one (to the first when it has gone meanwhile).
    bool refreshPatients(platform::DbError *error = nullptr);
    // A new patient with a first visit dated today, made current.
    bool addPatient(QDate today, platform::DbError *error = nullptr);
    // Deletes the current patient, or, when it is the register's last one,
    // empties the register and seeds it again. What was typed into the
    // patient goes with it.
    enum class PatientDeleted { Deleted, RegisterReset };
    std::optional<PatientDeleted> deletePatient(QDate today, platform::DbError *error = nullptr);
    // A further visit of the current patient dated today, made current.
    bool addVisit(QDate today, platform::DbError *error = nullptr);
    // Deletes the current visit, or, when it is the patient's last one,
    // replaces it by an empty visit dated today. What was typed into it goes.
    enum class VisitDeleted { Deleted, Replaced };
    std::optional<VisitDeleted> deleteVisit(QDate today, platform::DbError *error = nullptr);

    // Which placeholder medicines a purge deletes, over every visit.
    enum class Placeholders { Dots, DotsAndBlanks };
    // Deletes the placeholder rows ("." and, with DotsAndBlanks, one space);
    // the number deleted. The rows on screen are not read again.
    std::optional<int> purgePrescriptionPlaceholders(Placeholders which, platform::DbError *error = nullptr);
    // Reads the medicines again staying on the current row, or after the
    // last row when it has gone.
    bool rereadPrescription(platform::DbError *error = nullptr);

    // What a load that followed a move could not do.
    enum class LoadStep { Storing, Reading };

signals:
    // A move of the patients or visits (by any window) could not read what
    // follows it, or store the edits left behind; once per move.
    void loadFailed(const platform::DbError &error, clinic::PatientRecords::LoadStep step);
    // Around every read of the medicines: a grid stores what it holds
    // before, and shapes itself after.
    void prescriptionAboutToLoad();
    void prescriptionLoaded();

private:
    void patientMoved();
    void visitMoved();
    bool readVisits(platform::DbError *error, LoadStep *step);
    bool readVisit(platform::DbError *error, LoadStep *step);
    bool readPrescription(platform::DbError *error);
    // Runs an operation; the loads it sets off report through it, once.
    template<class Operation> bool run(platform::DbError *error, Operation operation);
    void loaded(bool ok, const platform::DbError &error, LoadStep step);

    platform::Database &m_db;
    platform::RecordSource *m_patients;
    platform::RecordSource *m_visits;
    platform::RecordSource *m_examination;
    platform::RecordSource *m_prescription;
    bool m_open = false;
    qint64 m_prescriptionVisit = -1;
    int m_depth = 0;
    platform::DbError m_nestedError;
    LoadStep m_nestedStep = LoadStep::Reading;
};

} // namespace clinic
