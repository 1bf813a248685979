/*
 * Asks the user for the parameters that could not be found for one score file: event title,
 * session date, session time, masterpoint limit and section. TransferDataToWindow copies the
 * members into the controls and judges each field. It disables the fields that are already valid
 * and focuses the first one left open. Typing only refreshes a field's state image through
 * UpdateFieldIcon. OK runs CheckField on each field in order, writing edited values back to the
 * members, and closes only when none is invalid. Skip closes with ID_SKIP, and View File shows the
 * file's text in a separate viewer.
 */
#include "ui/id_file_dialog.h"

#include <ctime>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/richtooltip.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/transfer_parameter_check.h"
#include "app/quillmark_app.h"
#include "platform/date_helpers.h"
#include "platform/text_helpers.h"
#include "transfer/url_string.h"
#include "ui/dialog_messages.h"
#include "ui/dialog_services.h"
#include "ui/help_window.h"
#include "ui/field_state_images.h"
#include "ui/file_text_viewer.h"
#include "ui/text_dialog.h"

namespace {

// Indexed by Field, so the order must follow the enum. CheckField shows the hint of the field that
// failed.
const char* const kFieldHints[CIDFileDialog::F_COUNT] = {
    "Enter a title for the event being posted,\r\nfor example, \"Open Pairs\"",
    "Enter the correct session date",
    "Select the session time: Morning, Afternoon, Evening, or Late",
    "Enter the upper masterpoint limit (for the top stratum only):\r\n\"n\" or \"none\" for no "
    "limit\r\n\"nlm\" for non-life-master\r\nor numeric number of masterpoints",
    "Enter the section (one or two letters)\r\nor leave empty (for team events)",
};

const char* const kExplanation =
    "Quillmark could not determine some or all of the\nparameters below.\nEnter the missing "
    "parameters and click OK to proceed.\nClick Skip to skip this file.\nClick Cancel to stop the "
    "current operation.";

// The picker's range; dates outside it cannot be shown.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 3000;

// Takes a 1-based month and turns it into wxDateTime's 0-based Month, so PickerDate(1970, 1, 1) is
// 1 January 1970.
wxDateTime PickerDate(int year, int month, int day)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                      static_cast<wxDateTime::Month>(month - 1), year);
}

}  // namespace

// The session date starts as the current time in seconds. The controls show nothing until
// TransferDataToWindow runs.
CIDFileDialog::CIDFileDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Identify Score File"),
      m_sessionDate(static_cast<int64_t>(std::time(nullptr)))
{
    CreateControls();
}

CIDFileDialog::~CIDFileDialog()
{
    if (m_viewer)
        delete m_viewer;  // now, while the profile it saves its placement to is there
}

void CIDFileDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(6);

    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, "Filename:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_fileNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    FromDIP(wxSize(300, -1)), wxTE_READONLY);
    fileRow->Add(m_fileNameText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_viewFile = new wxButton(this, wxID_ANY, "View File");
    fileRow->Add(m_viewFile, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(fileRow, 0, wxEXPAND | wxALL, gap * 2);
    top->Add(new wxStaticText(this, wxID_ANY, kExplanation), 0, wxLEFT | wxRIGHT | wxBOTTOM, gap * 2);

    // One group per field: its state image, its control and, for some, a hint.
    auto group = [&](Field field, const char* title, auto makeControl, const char* hint) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        // The image, control and hint are children of the static box, which is the parent
        // wxStaticBoxSizer expects.
        wxWindow* parent = box->GetStaticBox();
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // Every image shows the empty-allowed state until TransferDataToWindow computes the real
        // one.
        m_images[field] = new wxStaticBitmap(parent, wxID_ANY, GetFieldStateBitmap(FIELD_EMPTY_ALLOWED));
        row->Add(m_images[field], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        wxWindow* control = makeControl(parent);
        row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
        box->Add(row, 0, wxEXPAND | wxALL, gap / 2);
        if (hint)
            box->Add(new wxStaticText(parent, wxID_ANY, hint), 0, wxLEFT | wxTOP | wxBOTTOM,
                     gap / 2);
        top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap * 2);
    };
    group(F_EVENT, "Event", [&](wxWindow* p) {
        return m_eventText = new wxTextCtrl(p, wxID_ANY);
    }, nullptr);
    group(F_DATE, "Session Date", [&](wxWindow* p) {
        m_datePicker = new wxDatePickerCtrl(p, wxID_ANY, wxDefaultDateTime, wxDefaultPosition,
                                            wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
        // Keeps the picker inside the years that GetDateState and TransferDataToWindow accept.
        m_datePicker->SetRange(PickerDate(kFirstYear, 1, 1), PickerDate(kLastYear, 12, 31));
        return m_datePicker;
    }, nullptr);
    group(F_TIME, "Session Time", [&](wxWindow* p) {
        const wxString names[] = {"Morning", "Afternoon", "Evening", "Late"};
        // The choice index is the stored session time, so these four names must stay in this order
        // for GetTimeState's 0 to 3 range.
        return m_timeChoice = new wxChoice(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, names);
    }, nullptr);
    group(F_LIMIT, "Masterpoint Limit", [&](wxWindow* p) {
        return m_limitText = new wxTextCtrl(p, wxID_ANY);
    }, "Enter masterpoint limit for top stratum.\nUse \"n\" for no limit (that is, unlimited).\n"
       "Use \"nlm\" for non-life-master.\nOr enter numeric limit.");
    group(F_SECTION, "Section", [&](wxWindow* p) {
        return m_sectionText = new wxTextCtrl(p, wxID_ANY);
    }, "May be left empty for team games.");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    // Makes Enter press OK, which still goes through OnOK's checks.
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(this, ID_SKIP, "Skip"), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0);
    top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, gap * 2);
    SetSizerAndFit(top);

    // Typing or choosing in a field updates only that field's image.
    m_eventText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateFieldIcon(F_EVENT); });
    m_datePicker->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { UpdateFieldIcon(F_DATE); });
    m_timeChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateFieldIcon(F_TIME); });
    m_limitText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateFieldIcon(F_LIMIT); });
    m_sectionText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateFieldIcon(F_SECTION); });
    m_viewFile->Bind(wxEVT_BUTTON, &CIDFileDialog::OnViewFile, this);
    // OK is handled by OnOK, so the dialog closes with wxID_OK only after every field has passed
    // CheckField.
    Bind(wxEVT_BUTTON, &CIDFileDialog::OnOK, this, wxID_OK);
    // Skip returns ID_SKIP from ShowModal without reading or checking any field.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(ID_SKIP); }, ID_SKIP);
    BindHelpButton(this, [] { return std::string(help::kIdentify); });
}

// ---- field states ------------------------------------------------------------

int CIDFileDialog::GetEventState(const wxString& event)
{
    // One non-blank character makes the title valid; an empty or all-blank title is invalid.
    for (wxUniChar ch : event)
        if (!wxIsspace(ch))
            return FIELD_VALID;
    return FIELD_INVALID;
}

int CIDFileDialog::GetDateState(int64_t date)
{
    // Judged by the local calendar date, never by converting 1970-01-01
    // 00:00 local time to seconds: east of UTC that instant lies before the
    // epoch, and a stored 0 would then count as a later, valid date.
    int year = 0, month = 0, day = 0;
    // Zero is the "no date" value, and a date the local calendar cannot split is also invalid.
    if (date == 0 || !LocalDateOf(date, year, month, day))
        return FIELD_INVALID;
    // Only the picker's first day counts as "not chosen", because TransferDataToWindow shows it
    // when there is no date. For example, 1970-01-02 and 3000-12-31 are valid, while 1970-01-01
    // and any day in 3001 are not.
    const bool afterFirstDay = year > kFirstYear || month > 1 || day > 1;
    return afterFirstDay && year <= kLastYear ? FIELD_VALID : FIELD_INVALID;
}

int CIDFileDialog::GetTimeState(int index)
{
    // An index of -1 (wxNOT_FOUND, nothing chosen) or anything past the four choices is invalid.
    return index >= 0 && index < 4 ? FIELD_VALID : FIELD_INVALID;
}

int CIDFileDialog::GetLimitState(const wxString& limit)
{
    // Only the text before the first "/" is judged: "500/200" is checked as "500", and text
    // without "/" is checked whole.
    const wxString text = limit.BeforeFirst('/');
    if (text.CmpNoCase("n") == 0 || text.CmpNoCase("none") == 0 || text.CmpNoCase("nlm") == 0)
        return FIELD_VALID;
    // Plain decimal digits only: no sign, no blanks, not zero.
    bool nonZero = false;
    for (wxUniChar ch : text) {
        if (ch < '0' || ch > '9')
            return FIELD_INVALID;
        if (ch != '0')
            nonZero = true;
    }
    // An empty limit or one made only of zeros ("0", "000") is invalid; "050" is valid.
    return nonZero ? FIELD_VALID : FIELD_INVALID;
}

int CIDFileDialog::GetSectionState(const wxString& section)
{
    // Empty is accepted but shown differently from valid. CheckField lets it through because it is
    // not FIELD_INVALID.
    if (section.empty())
        return FIELD_EMPTY_ALLOWED;
    // Allows one to three letters, all the same letter in either case: "A", "aa" and "BBb" are
    // valid, while "AB", "A1" and "AAAA" are not.
    if (section.length() > 3)
        return FIELD_INVALID;
    const wxUniChar first = wxTolower(section[0]);
    for (wxUniChar ch : section)
        if (!wxIsalpha(ch) || wxUniChar(wxTolower(ch)) != first)
            return FIELD_INVALID;
    return FIELD_VALID;
}

int CIDFileDialog::ComputeState(Field field) const
{
    switch (field) {
    // Judges the stored members, not the controls. This gives the state on opening and the final
    // verdict in CheckField.
    case F_EVENT: return GetEventState(ToWx(m_event));
    case F_DATE: return GetDateState(m_sessionDate);
    case F_TIME: return GetTimeState(m_sessionTime);
    case F_LIMIT: return GetLimitState(ToWx(m_limit));
    case F_SECTION: return GetSectionState(ToWx(m_section));
    default: return FIELD_INVALID;
    }
}

int CIDFileDialog::GetShownState(Field field) const
{
    // A field outside 0 to F_COUNT-1 reads as invalid instead of indexing past m_shown.
    return field >= 0 && field < F_COUNT ? m_shown[field] : FIELD_INVALID;
}

wxWindow* CIDFileDialog::GetFieldControl(Field field) const
{
    switch (field) {
    case F_EVENT: return m_eventText;
    case F_DATE: return m_datePicker;
    case F_TIME: return m_timeChoice;
    case F_LIMIT: return m_limitText;
    case F_SECTION: return m_sectionText;
    // Returns null for an unknown field. The loops in this file only pass 0 to F_COUNT-1.
    default: return nullptr;
    }
}

// ---- data exchange -----------------------------------------------------------

bool CIDFileDialog::TransferDataToWindow()
{
    // ChangeValue sends no wxEVT_TEXT event, so loading does not run UpdateFieldIcon. The images
    // are set in the loop below.
    m_fileNameText->ChangeValue(ToWx(m_fileName));
    m_eventText->ChangeValue(ToWx(m_event));
    // With no date, the picker shows its first day, which GetDateState counts as invalid.
    int year = kFirstYear, month = 1, day = 1;
    if (m_sessionDate != 0) {
        int y = 0, m = 0, d = 0;
        if (LocalDateOf(m_sessionDate, y, m, d) && y >= kFirstYear && y <= kLastYear) {
            year = y, month = m, day = d;
        } else {
            ShowDialogMessage("The supported years are 1970 - 3000", MB_ICONERROR);
            // A date outside the picker's range is cleared, so the field is judged invalid and
            // left open for input.
            m_sessionDate = 0;
        }
    }
    m_datePicker->SetValue(PickerDate(year, month, day));
    // A stored time outside 0 to 3 shows no selection.
    m_timeChoice->SetSelection(m_sessionTime >= 0 && m_sessionTime < 4 ? m_sessionTime : wxNOT_FOUND);
    m_limitText->ChangeValue(ToWx(m_limit));
    m_sectionText->ChangeValue(ToWx(m_section));
    for (int f = 0; f < F_COUNT; ++f) {
        const Field field = static_cast<Field>(f);
        m_shown[f] = ComputeState(field);
        m_images[f]->SetBitmap(GetFieldStateBitmap(m_shown[f]));
        // Fields that are already valid are locked. Invalid and empty-allowed fields stay
        // editable.
        GetFieldControl(field)->Enable(m_shown[f] != FIELD_VALID);
    }
    // Start in the first field that needs an answer.
    for (int f = 0; f < F_COUNT; ++f)
        if (GetFieldControl(static_cast<Field>(f))->IsEnabled()) {
            // Focuses the first field still enabled, in enum order.
            GetFieldControl(static_cast<Field>(f))->SetFocus();
            break;
        }
    return true;
}

void CIDFileDialog::UpdateFieldIcon(Field field)
{
    // The shown state follows the control, whatever the member holds.
    int state = FIELD_INVALID;
    switch (field) {
    case F_EVENT: state = GetEventState(m_eventText->GetValue()); break;
    case F_DATE: {
        const wxDateTime dt = m_datePicker->GetValue();
        // Converts the picker's day to local midnight, adding 1 to wx's 0-based month, so it is
        // judged exactly as CheckField will store it.
        state = dt.IsValid() ? GetDateState(LocalMidnight(dt.GetYear(), dt.GetMonth() + 1, dt.GetDay()))
                             : FIELD_INVALID;
        break;
    }
    case F_TIME: state = GetTimeState(m_timeChoice->GetSelection()); break;
    case F_LIMIT: state = GetLimitState(m_limitText->GetValue()); break;
    case F_SECTION: state = GetSectionState(m_sectionText->GetValue()); break;
    default: return;
    }
    // Remembered for GetShownState; the member value is not changed here.
    m_shown[field] = state;
    m_images[field]->SetBitmap(GetFieldStateBitmap(state));
}

bool CIDFileDialog::CheckField(Field field)
{
    // Copies a value back to its member only while the control is enabled. A field locked as valid
    // keeps the value it opened with.
    wxWindow* control = GetFieldControl(field);
    // A field that opened valid (and so disabled) keeps its value.
    if (control->IsEnabled()) {
        switch (field) {
        case F_EVENT: m_event = FromWx(m_eventText->GetValue()); break;
        case F_DATE: {
            const wxDateTime dt = m_datePicker->GetValue();
            m_sessionDate = dt.IsValid() ? LocalMidnight(dt.GetYear(), dt.GetMonth() + 1, dt.GetDay()) : 0;
            break;
        }
        case F_TIME: m_sessionTime = m_timeChoice->GetSelection(); break;
        case F_LIMIT: m_limit = FromWx(m_limitText->GetValue()); break;
        case F_SECTION: m_section = FromWx(m_sectionText->GetValue()); break;
        default: break;
        }
    }
    UpdateFieldIcon(field);
    // The verdict comes from the member just written, and an empty-allowed section passes.
    const int state = ComputeState(field);
    if (state != FIELD_INVALID)
        return true;
    // Kept in display form. The message box below is given the raw hint.
    m_lastHint = ToDisplayLines(kFieldHints[field]);
    // Text fields get a bell and a balloon next to the control; the date picker and time choice
    // get a message box.
    if (auto* edit = wxDynamicCast(control, wxTextCtrl)) {
        wxBell();
        wxRichToolTip tip(wxEmptyString, m_lastHint);
        tip.SetIcon(wxICON_ERROR);
        // The theme's tool-tip colours can leave the text unreadable on the
        // balloon: draw it on a light background.
        tip.SetBackgroundColour(wxColour(255, 255, 225), wxColour(255, 255, 225));
        tip.ShowFor(edit);
    } else {
        ShowDialogMessage(kFieldHints[field], MB_ICONERROR);
    }
    // The failing field is re-enabled and focused so the user can correct it.
    control->Enable();
    control->SetFocus();
    return false;
}

bool CIDFileDialog::TransferDataFromWindow()
{
    // Stops at the first invalid field in enum order. Fields checked before it have already been
    // written to their members.
    for (int f = 0; f < F_COUNT; ++f)
        if (!CheckField(static_cast<Field>(f)))
            return false;
    return true;
}

void CIDFileDialog::OnOK(wxCommandEvent&)
{
    if (TransferDataFromWindow())
        EndModal(wxID_OK);
}

void CIDFileDialog::OnViewFile(wxCommandEvent&)
{
    // A viewer that is already open is shown and raised again rather than rebuilt.
    if (m_viewer) {
        m_viewer->Show();
        m_viewer->Raise();
        return;
    }
    std::string text;
    // Text already held in memory is used before any fetch.
    if (m_fileText) {
        text = m_fileText;
    } else {
        CQuillmarkApp* app = GetAppPtr();
        CUrlString url;
        if (!m_fileIsLocal && app) {
            if (RefuseWebsiteUrl(*app))
                return;
            url = app->Setup().ScoreFolderAddress(m_fileName);
        } else {
            url.FromFilePath(m_fileName);
        }
        std::vector<char> bytes;
        if (!app || !app->GetURL(url.GetString(), bytes)) {
            // A failed fetch, or having no app, disables the button, so the fetch is not tried
            // again in this dialog.
            m_viewFile->Disable();
            return;
        }
        text.assign(bytes.data());
    }
    // The text is decoded from UTF-8. The viewer is kept so a later click reuses it and the
    // destructor deletes it.
    m_viewer = ShowFileText(nullptr, m_fileName, Utf8ToString(text.c_str()));
}
