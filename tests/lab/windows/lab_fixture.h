#ifndef TALVO_TESTS_LAB_LAB_FIXTURE_H
#define TALVO_TESTS_LAB_LAB_FIXTURE_H

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/lab/windows/lab_frame.h"
#include "app/lab/windows/lab_ids.h"
#include "gui_test.h"
#include "x11_windows.h"

constexpr const char* kLabTitle = "Talvo Lab";

// Answers every modal dialog the lab opens instead of showing it, and
// records what it was: message boxes get `answer` when they ask Yes or No
// (OK otherwise), file dialogs are cancelled.
class DialogAnswers : public wxModalDialogHook {
public:
  struct Seen {
    bool file = false;   // a file dialog, else a message box
    wxString caption;    // the message box's caption, the file dialog's title (its message)
    wxString text;       // the message, or the file dialog's wildcard
    long style = 0;
  };

  DialogAnswers() { Register(); }

  int answer = wxID_YES;
  std::vector<Seen> seen;

protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      const long style = box->GetMessageDialogStyle();
      seen.push_back({false, box->GetCaption(), box->GetMessage(), style});
      return (style & wxYES_NO) != 0 ? answer : wxID_OK;
    }
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
      seen.push_back({true, files->GetMessage(), files->GetWildcard(), files->GetWindowStyle()});
      return wxID_CANCEL;
    }
    ADD_FAILURE() << "a modal dialog of an unknown kind";
    return wxID_CANCEL;
  }
};

// The lab's window as the program opens it, shown and painted, with every
// modal dialog answered. Every window must be gone at the end.
class LabFixture : public ::testing::Test {
public:
  void SetUp() override {
    frame = new LabFrame();
    frame->Show(true);
    ASSERT_TRUE(gui_test::WaitUntil([] { return gui_test::ScreenRectOf(kLabTitle).has_value(); }))
        << "the lab's window was never mapped";
    gui_test::Pump(std::chrono::milliseconds(100));
  }

  void TearDown() override {
    if (frame) frame->Destroy();
    gui_test::ProcessIdle();
    EXPECT_TRUE(wxTopLevelWindows.empty()) << "windows outlived the lab's";
  }

  template <class T>
  T* Find(int id) const {
    return dynamic_cast<T*>(frame->FindWindow(id));
  }

  // A menu command, as choosing the item sends it.
  void Choose(int id) { gui_test::SendMenuCommand(*frame, id); }

  // Types `text` into the field with `id` as the user does: the toolkit's
  // text event follows.
  void TypeInto(int id, const wxString& text) {
    auto* field = Find<wxTextCtrl>(id);
    ASSERT_NE(field, nullptr) << "no field " << id;
    field->SetValue(text);
  }

  // A new value in the spin control with `id` and the event a user's
  // change sends.
  void SpinTo(int id, int value) {
    auto* spin = Find<wxSpinCtrl>(id);
    ASSERT_NE(spin, nullptr) << "no spin control " << id;
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, id);
    event.SetEventObject(spin);
    event.SetPosition(value);
    spin->ProcessWindowEvent(event);
  }

  // Types `text` into the field with `id` and presses Enter.
  void EnterInto(int id, const wxString& text) {
    auto* field = Find<wxTextCtrl>(id);
    ASSERT_NE(field, nullptr) << "no field " << id;
    field->SetValue(text);
    wxCommandEvent event(wxEVT_TEXT_ENTER, id);
    event.SetEventObject(field);
    event.SetString(text);
    field->ProcessWindowEvent(event);
  }

  // Picks the item `item` of the choice with `id`, as the user does.
  void PickIn(int id, const wxString& item) {
    auto* choice = Find<wxChoice>(id);
    ASSERT_NE(choice, nullptr) << "no choice " << id;
    const int index = choice->FindString(item, true);
    ASSERT_NE(index, wxNOT_FOUND) << "no item " << item;
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->ProcessWindowEvent(event);
  }

  // Moves the epoch slider to `epoch` as a drag of its knob does.
  void SlideTo(int epoch) {
    auto* slider = Find<wxSlider>(ID_EpochSlider);
    ASSERT_NE(slider, nullptr);
    slider->SetValue(epoch);
    wxCommandEvent event(wxEVT_SLIDER, ID_EpochSlider);
    event.SetEventObject(slider);
    event.SetInt(epoch);
    slider->ProcessWindowEvent(event);
  }

  // Pumps until the training has stopped (a stop reason or a pause) and
  // the views show the last epoch.
  bool WaitUntilTrained(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return gui_test::WaitUntil(
        [&] {
          talvo::lab::LabDocument& d = frame->Document();
          return !d.Running() && frame->ShownEpoch() == d.History().LastEpoch();
        },
        timeout);
  }

  // Pumps until the worker has taken every command that decides whether
  // epochs run (and every command given before them) and runs none.
  bool WaitUntilPaused() {
    return gui_test::WaitUntil([&] {
      const talvo::lab::WorkerStatus s = frame->Document().Status();
      return s.pending == 0 && !s.running;
    });
  }

  // The text of field `field` of the status bar.
  wxString Status(int field) const { return frame->GetStatusBar()->GetStatusText(field); }

  DialogAnswers answers;
  wxWeakRef<LabFrame> frame;
};

#endif
