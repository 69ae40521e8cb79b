// One Settings window: what it is, holds and offers, through wx and through
// what the X server and a window manager get to see.
#include <iterator>

#include <wx/stattext.h>

#include "viewer_fixture.h"
#include "x11_windows.h"

namespace {

class SettingsWindowTest : public ViewerFixture {
public:
  void SetUp() override {
    ViewerFixture::SetUp();
    if (!HasFatalFailure()) settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
  }

  wxDialog* settings = nullptr;
};

TEST_F(SettingsWindowTest, IsAPlainNonModalDialogOfTheFrame) {
  EXPECT_EQ(settings->GetClassInfo(), wxCLASSINFO(wxDialog)) << "no class of its own";
  EXPECT_EQ(settings->GetTitle(), "Settings");
  EXPECT_EQ(settings->GetParent(), frame.get());
  EXPECT_LT(settings->GetId(), 0) << "created with -1";
  EXPECT_EQ(settings->GetName(), "dialog");
  EXPECT_TRUE(settings->IsShown());
  EXPECT_FALSE(settings->IsModal());
  EXPECT_EQ(settings->GetReturnCode(), 0) << "nothing has closed it yet";
}

// wxCAPTION | wxSYSTEM_MENU, plus the close box that wx 3 made a flag of
// its own: no resize border, no minimise or maximise box.
TEST_F(SettingsWindowTest, HasCaptionSystemMenuAndCloseBoxOnly) {
  // wx adds Tab navigation to every dialog itself.
  EXPECT_EQ(settings->GetWindowStyle() & ~wxTAB_TRAVERSAL,
            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  EXPECT_EQ(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxDEFAULT_DIALOG_STYLE);
}

TEST_F(SettingsWindowTest, StandsAtOneHundredOneHundredTwoHundredByThreeHundredOnTheScreen) {
  EXPECT_EQ(gui_test::ScreenRectOf(*settings), wxRect(100, 100, 200, 300));
  EXPECT_EQ(gui_test::ScreenRectOf("Settings"), wxRect(100, 100, 200, 300));
  EXPECT_EQ(settings->GetPosition(), wxPoint(100, 100));
  EXPECT_EQ(settings->GetSize(), wxSize(200, 300));
}

// What a window manager is told: a fixed size, and only moving and closing
// to offer, with a title and a window menu to draw.
TEST_F(SettingsWindowTest, CannotBeResizedMinimisedOrMaximised) {
  const auto limits = gui_test::SizeLimitsOf(*settings);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->min, wxSize(200, 300));
  EXPECT_EQ(limits->max, wxSize(200, 300));
  const auto hints = gui_test::MotifHintsOf(*settings);
  ASSERT_TRUE(hints);
  using namespace gui_test;
  EXPECT_EQ(hints->functions, kFuncMove | kFuncClose);
  EXPECT_EQ(hints->decorations & ~kDecorBorder, kDecorTitle | kDecorMenu);
}

struct ControlCase {
  const wxClassInfo* type;
  const char* text;  // label or value
  int id;            // 0 is the field's own id; -1 means "picked by the toolkit"
  wxPoint position;
  const char* name;
};

// Creation order, which is also Tab order. The fields' ids are the integer
// parts of the pan scales, both 0.05.
const ControlCase kControls[] = {
    {wxCLASSINFO(wxStaticText), "X Dragging Scale", -1, {10, 10}, "message"},
    {wxCLASSINFO(wxStaticText), "Y Dragging Scale", -1, {10, 30}, "message"},
    {wxCLASSINFO(wxTextCtrl), "0.01", 0, {50, 10}, "text"},
    {wxCLASSINFO(wxTextCtrl), "0.01", 0, {50, 30}, "text"},
};

TEST_F(SettingsWindowTest, HoldsTwoLabelsThenTwoFieldsInCreationOrder) {
  const wxWindowList& children = settings->GetChildren();
  ASSERT_EQ(children.GetCount(), std::size(kControls));
  size_t i = 0;
  for (wxWindow* child : children) {
    const ControlCase& c = kControls[i++];
    SCOPED_TRACE(testing::Message() << "control " << i << " " << c.text);
    EXPECT_EQ(child->GetClassInfo(), c.type);
    if (c.id < 0) {
      EXPECT_LT(child->GetId(), 0);
    } else {
      EXPECT_EQ(child->GetId(), c.id);
    }
    EXPECT_EQ(child->GetPosition(), c.position);
    EXPECT_EQ(child->GetSize(), child->GetBestSize()) << "the default size for the content";
    EXPECT_EQ(child->GetName(), c.name);
    EXPECT_EQ(child->GetValidator(), nullptr) << "no validation, no data transfer";
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
      EXPECT_EQ(field->GetValue(), c.text);
      EXPECT_TRUE(field->IsSingleLine());
      EXPECT_TRUE(field->IsEditable());
    } else {
      EXPECT_EQ(child->GetLabel(), c.text);
    }
  }
}

TEST_F(SettingsWindowTest, KeepsItsSizeWhateverItsContentNeeds) {
  EXPECT_EQ(settings->GetSize(), wxSize(200, 300));
  EXPECT_NE(settings->GetBestSize(), wxSize(200, 300)) << "its content would ask for another";
}

// The scales are fixed at 0.05 in the program, so both ids are 0; other
// scales show the rule: the integer part, truncated toward zero.
TEST_F(SettingsWindowTest, FieldIdsAreThePanScalesTruncated) {
  EXPECT_EQ(Field(settings, 0)->GetId(), 0);
  EXPECT_EQ(Field(settings, 1)->GetId(), 0);
  sceneState.panScaleX = 2.5f;
  sceneState.panScaleY = 3.99f;
  wxDialog* other = OpenSettings();
  EXPECT_EQ(Field(other, 0)->GetId(), 2);
  EXPECT_EQ(Field(other, 1)->GetId(), 3) << "truncated, not rounded";
}

}  // namespace
