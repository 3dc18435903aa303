#pragma once

#include <QString>

// The help window's texts, built in the program, and the rule by which the
// asking windows' flags choose one.
namespace clinic::help {

// What the asking windows say when help opens: their flags Hlp and the
// examination tab the main window shows.
struct HelpRequest {
    bool laboratory = false; // Frm_Tah asked
    bool appointments = false; // the appointment book asked
    bool general = false; // the main window's menu "تعليمات"
    int sheetTab = -1; // SSTab1's current tab
};

enum class HelpTopic { None, Laboratory, Appointments, General, Medicine, Complaint, FinalDiagnosis };

inline constexpr int kFinalDiagnosisTab = 8;
inline constexpr int kMedicineTab = 9;
inline constexpr int kComplaintTab = 10;

// First match wins: the laboratory, the appointment book, the general help,
// then the tab (8, 9, 10); any other tab has no text.
HelpTopic chooseTopic(const HelpRequest &request);

// The designer's lines, from the installation's settings.
struct Contact {
    QString telephone;
    QString email;
};

// Lines joined with carriage return and line feed; empty for None.
QString helpText(HelpTopic topic, const Contact &contact);

} // namespace clinic::help
