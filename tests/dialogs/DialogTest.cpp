// The generic dialog on the scene's dialog panel, and the controller's rating and exit dialogs.
#include "KeyboardRig.h"

#include "content/TonvaleScene.h"
#include "platform/RecordingBrowser.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using tonvale::scene::SceneObject;
using tonvale::scene::Text;

// Drives the one shared dialog panel of a fully built scene, first directly through init() and
// then through the controller's rating and exit buttons. The fixture puts a recording browser, a
// store link and a quit counter into platform() before building the scene, so that opening a page
// or quitting becomes a value the tests can read. A button press goes through the scene's own
// click binding, hides the panel and passes an id to the callback given to the latest init(),
// which record() appends to answers.
class DialogTest : public ::testing::Test {
  protected:
    tonvale::test::KeyboardRig rig;
    tonvale::scene::Signal<tonvale::scene::Vec2> resized;
    tonvale::RecordingBrowser browser;
    Main* main = nullptr;
    OrvikSimplePanelBehaviour* dialog = nullptr;
    int quits = 0;
    std::vector<int> answers;

    void SetUp() override {
        tonvale::platform().browser = &browser;
        tonvale::platform().build.storeLink = "https://store.example/tonvale";
        tonvale::platform().quit = [this] { ++quits; };
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{tonvale::platform(), resized});
        main = &rig.scene->find("Main Camera").requireComponent<Main>();
        rig.frame();
        dialog = main->panelGeneral;
    }
    SceneObject& panel() { return dialog->gameObject(); }
    // The helpers reach the panel's parts by child index: 0 holds the title as its own first
    // child, 1 is the message, 2 to 4 are the left, centre and right buttons, each with its label
    // as first child. Reordering the panel's children in the scene breaks them.
    std::string title() { return panel().child(0).child(0).requireComponent<Text>().text(); }
    std::string message() { return panel().child(1).requireComponent<Text>().text(); }
    SceneObject& button(int child) { return panel().child(child); }
    std::string label(int child) { return button(child).child(0).requireComponent<Text>().text(); }
    // Presses one of the panel's buttons as a touch would (through its binding in the scene).
    void press(int child) { button(child).requireComponent<tonvale::scene::Button>().click(); }
    // The check inside runs at the moment of the answer, so it catches a panel that hides after
    // calling back. That order matters: hiding last would also close a dialog that the callback
    // had just opened.
    std::function<void(int)> record() {
        return [this](int id) {
            EXPECT_FALSE(panel().activeSelf()) << "the panel hides before it answers";
            answers.push_back(id);
        };
    }
    tonvale::scene::Toggle& menuToggle() {
        return main->toggleMenu->requireComponent<tonvale::scene::Toggle>();
    }
};

TEST_F(DialogTest, ShowsItsTextsAndReportsEachButton) {
    EXPECT_FALSE(panel().activeSelf());
    struct Case {
        int child;
        int id;
    };
    // The id is the child index less 3: child 2 answers -1, child 3 answers 0 and child 4 answers
    // 1. The same panel serves all three rounds, so a round also shows that the previous one left
    // it reusable.
    for (const Case c : {Case{2, -1}, Case{3, 0}, Case{4, 1}}) {
        dialog->init("Title", "Message", "No", "Maybe", "Yes", record());
        EXPECT_TRUE(panel().activeSelf());
        EXPECT_EQ(title(), "Title");
        EXPECT_EQ(message(), "Message");
        EXPECT_EQ(label(2), "No");
        EXPECT_EQ(label(3), "Maybe");
        EXPECT_EQ(label(4), "Yes");
        press(c.child);
        EXPECT_FALSE(panel().activeSelf());
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back(), c.id);
    }
    EXPECT_EQ(answers.size(), 3u);
}

// std::nullopt and "" are different requests: the first deactivates the button, the second leaves
// it active with a blank label.
TEST_F(DialogTest, ANoneLabelHidesItsButtonAndAnEmptyOneShowsIt) {
    dialog->init("T", "M", "Cancel", std::nullopt, "", record());
    EXPECT_TRUE(button(2).activeSelf());
    EXPECT_FALSE(button(3).activeSelf());
    EXPECT_TRUE(button(4).activeSelf());
    EXPECT_EQ(label(4), "");
    // The next dialog brings a hidden button back.
    dialog->init("T", "M", std::nullopt, "Ok", std::nullopt, record());
    EXPECT_FALSE(button(2).activeSelf());
    EXPECT_TRUE(button(3).activeSelf());
    EXPECT_EQ(label(3), "Ok");
    EXPECT_FALSE(button(4).activeSelf());
}

TEST_F(DialogTest, WithoutACallbackAButtonJustCloses) {
    dialog->init("T", "M", "A", "B", "C", nullptr);
    press(4);
    EXPECT_FALSE(panel().activeSelf());
}

TEST_F(DialogTest, ANewDialogReplacesTheOneShowing) {
    std::vector<int> first;
    dialog->init("Save Record", "Do you want save record?", "Cancel", std::nullopt, "Save",
                 [&first](int id) { first.push_back(id); });
    dialog->init("Other", "Replaces it", "Cancel", std::nullopt, "Ok", record());
    EXPECT_EQ(title(), "Other");
    press(4);
    // The second init() drops the first callback without calling it, so the replaced dialog gets
    // no answer, not even a cancel.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(answers, std::vector<int>{1});
    // The callback stays stored: the panel shown again by others answers to it.
    panel().setActive(true);
    press(2);
    EXPECT_EQ(answers, (std::vector<int>{1, -1}));
}

TEST_F(DialogTest, HideDismissesWithoutAnAnswer) {
    dialog->init("T", "M", "A", std::nullopt, "C", record());
    dialog->hide();
    EXPECT_FALSE(panel().activeSelf());
    EXPECT_TRUE(answers.empty());
}

TEST_F(DialogTest, AnAnswerMayOpenTheNextDialog) {
    dialog->init("First", "M", "A", std::nullopt, "B", [this](int) {
        dialog->init("Second", "M2", "Cancel", std::nullopt, "Ok", record());
    });
    // This press runs the outer callback, which records nothing itself. The single 1 in answers
    // therefore comes from the second dialog's button.
    press(4);
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_EQ(title(), "Second");
    press(4);
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(DialogTest, RatingOpensTheStorePageOnRate) {
    SceneObject& rate = *rig.scene->find("UICanvas").child(17).findChild("ButtonRate");
    rate.requireComponent<tonvale::scene::Button>().click();
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_EQ(title(), "Rating App");
    EXPECT_EQ(message(), "Your 5-stars is our goal");
    EXPECT_EQ(label(2), "Cancel");
    EXPECT_FALSE(button(3).activeSelf());
    EXPECT_EQ(label(4), "Rate");
    press(2);
    EXPECT_TRUE(browser.opened().empty());
    // Cancel has closed the dialog, so the handler is called directly to bring it up again for the
    // Rate press.
    main->_on_ButtonRate_pressed();
    press(4);
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://store.example/tonvale"});
    // Id 0 belongs to the centre button, which this dialog hides. Passing it by hand shows that
    // the handler tests for Rate's id 1 and not merely for something other than Cancel.
    main->PanelRattingBehaviour(0); // only Rate opens it
    EXPECT_EQ(browser.opened().size(), 1u);
}

TEST_F(DialogTest, ExitClosesTheMenuAndSettingsAndQuitsOnlyOnExit) {
    menuToggle().setIsOn(true);
    main->toggleSetting->setIsOn(true);
    // Proves that the settings were really open; otherwise the later check that they are closed
    // could pass without the exit button doing anything.
    ASSERT_TRUE(rig.scene->find("SettingCanvas").activeSelf());
    SceneObject& exit = *rig.scene->find("UICanvas").child(17).findChild("ButtonExitGame");
    exit.requireComponent<tonvale::scene::Button>().click();
    EXPECT_FALSE(menuToggle().isOn());
    EXPECT_FALSE(rig.scene->find("UICanvas").child(17).activeSelf());
    EXPECT_FALSE(main->toggleSetting->isOn());
    EXPECT_FALSE(rig.scene->find("SettingCanvas").activeSelf());
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_EQ(title(), "Exit Game");
    EXPECT_EQ(message(), "Do you want exit game?");
    EXPECT_EQ(label(2), "Cancel");
    EXPECT_FALSE(button(3).activeSelf());
    EXPECT_EQ(label(4), "Exit");

    // Cancel does not restore what the exit button closed: the menu and the settings both stay
    // shut.
    press(2);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(rig.scene->find("UICanvas").child(17).activeSelf());
    EXPECT_FALSE(rig.scene->find("SettingCanvas").activeSelf());

    main->_on_ButtonExitGame_pressed();
    press(4);
    EXPECT_EQ(quits, 1);
}

} // namespace
