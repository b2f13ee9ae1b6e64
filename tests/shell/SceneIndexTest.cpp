// Every scene name and child index the system classes rely on, checked on the built scene.
#include "../keyboard/KeyboardRig.h"

#include "content/TonvaleScene.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MiniMarimbaBar.h"
#include "keyboard/ObjectPooler.h"
#include "keyboard/VoiceComponent.h"
#include "online/OtherAppInfo.h"
#include "online/PanelMoreApp.h"
#include "online/WorldCanvas.h"
#include "online/WorldSong.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "recording/ButtonRecord.h"
#include "recording/ExportList.h"
#include "recording/OrvikMusicConsolePanelBehaviour.h"
#include "recording/RecordList.h"
#include "shell/ButtonSong.h"
#include "shell/OrvikSimplePanelBehaviour.h"
#include "shell/SongList.h"
#include "song/BlastEffectStopAction.h"
#include "song/SliderTranspose.h"
#include "song/SongNoteBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace tonvale::scene;

// Builds the whole scene afresh for each test and checks that the objects, components and child
// positions looked up by name or index are where they should be. GoogleTest creates a new fixture
// per test, so SetUp runs before each one and no test sees changes made by another. The tests
// reach objects in two ways, through paths from the scene root and through the references held by
// Main, and several compare the two to prove they lead to the same object. When a child is
// inserted, removed or reordered in the scene builder, the paths and child numbers here have to
// move with it.
class SceneIndexTest : public ::testing::Test {
  protected:
    tonvale::test::KeyboardRig rig;
    Signal<Vec2> resized;
    // Borrowed from the built scene, which the rig holds. It is null until SetUp has run, so it
    // can't be used in a member initialiser.
    Main* main = nullptr;

    void SetUp() override {
        // The scene has to be built before the lookup below, because Main is a component on an
        // object that this call creates.
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{tonvale::platform(), resized});
        main = &rig.scene->find("Main Camera").requireComponent<Main>();
    }
    // A path mixes names with zero-based child positions written as #n. UICanvas/#17/#5 is the
    // sixth child of the eighteenth child of UICanvas. The result is a reference, so callers can
    // go straight on to its components.
    SceneObject& at(std::string_view path) { return rig.scene->find(path); }
    // Uses EXPECT, so a missing component is reported and the test carries on to the next path.
    // The message gives the path and the type name, and the latter may be in the compiler's
    // mangled form.
    template <class T> void has(std::string_view path) {
        EXPECT_NE(at(path).getComponent<T>(), nullptr) << path << " lacks " << typeid(T).name();
    }
};

TEST_F(SceneIndexTest, RootsAndWhatTheyCarry) {
    has<Camera>("Main Camera");
    has<Main>("Main Camera");
    has<SongNoteBuilder>("Main Camera");
    has<ObjectPooler>("Main Camera/#0");
    // The pooled object is reached through the pool component and not by a scene path, so what is
    // checked here is the very object the pool refers to.
    SceneObject& blast = *at("Main Camera/#0").requireComponent<ObjectPooler>().pooledObject;
    EXPECT_NE(blast.getComponent<ParticleEffect>(), nullptr);
    EXPECT_NE(blast.getComponent<BlastEffectStopAction>(), nullptr);
    for (const char* root : {"UICanvas", "MarimbaCanvas", "SettingCanvas", "WorldCanvas"})
        EXPECT_NE(rig.scene->findRoot(root), nullptr) << root;
    // These are only checked for their pool component here. KeyboardBarsAndTemplates opens the
    // same three pools and checks the layout of the objects they refer to.
    for (const char* pool : {"MarimbaCanvas/#2", "MarimbaCanvas/#3", "MarimbaCanvas/#4"})
        has<ObjectPooler>(pool);
    // 45 is three leading children plus 42 bars, the same split that KeyboardBarsAndTemplates
    // walks as 0 to 2 and 3 to 44.
    EXPECT_EQ(at("MarimbaCanvas/#1/#0").childCount(), 45);
}

TEST_F(SceneIndexTest, UICanvasChildren) {
    // Comes before the comparison below, which on its own would also hold if both sides were null.
    has<Scrollbar>("UICanvas/#0");
    EXPECT_EQ(main->positionScrollBar, at("UICanvas/#0").getComponent<Scrollbar>());
    // One small bar for each of the 42 full-size bars, so a change to the number of keys has to be
    // made in both places.
    EXPECT_EQ(at("UICanvas/#0/#0").childCount(), 42);
    for (int i = 0; i < 42; ++i) {
        has<MiniMarimbaBar>("UICanvas/#0/#0/#" + std::to_string(i));
        has<Image>("UICanvas/#0/#0/#" + std::to_string(i) + "/#0");
    }
    // textSong is a component, so the address of its owning object is what gets compared with the
    // object at the path.
    EXPECT_EQ(&main->textSong->gameObject(), &at("UICanvas/#12"));
    // The menu panel's list objects.
    EXPECT_EQ(at("UICanvas/#17/#5").name(), "RecordList");
    has<RecyclingListView>("UICanvas/#17/#5");
    // Name and index are checked together. The index alone would still resolve if another child
    // slid into this position.
    EXPECT_EQ(at("UICanvas/#17/#9").name(), "ExportList");
    has<RecyclingListView>("UICanvas/#17/#9");
    has<RecordList>("UICanvas/#17/#5");
    has<ExportList>("UICanvas/#17/#9");
    // Compares addresses, so the list must refer to the object under the Templates root itself and
    // not to a copy with the same layout.
    EXPECT_EQ(at("UICanvas/#17/#5").requireComponent<RecordList>().buttonRecordTemplate,
              rig.scene->findRoot("Templates")->findChild("ButtonRecord"));
    EXPECT_EQ(at("UICanvas/#18").name(), "PanelPlayMode");
    EXPECT_EQ(main->panelRecordConsole, &at("UICanvas/#20"));
    // panelGeneral is held as a component while its neighbours on either side are held as scene
    // objects, hence the getComponent here and the plain addresses there.
    EXPECT_EQ(main->panelGeneral, at("UICanvas/#21").getComponent<OrvikSimplePanelBehaviour>());
    EXPECT_EQ(main->panelTrain, &at("UICanvas/#22"));
}

TEST_F(SceneIndexTest, MainReferencesAndTheirChildren) {
    const SceneObject* refs[] = {main->worldCanvas,
                                 main->exportCanvas,
                                 main->marimbaBody3,
                                 main->positionHandleRectTransform,
                                 main->marimbaScrollViewContentRectTransform,
                                 main->toggleMenu,
                                 main->buttonPlay,
                                 main->buttonStop,
                                 main->buttonRecord,
                                 main->togglePlayMode,
                                 main->buttonSpeed,
                                 main->textRecording,
                                 main->toggleMarimbaType,
                                 &main->panelGeneral->gameObject(),
                                 main->panelRecordConsole,
                                 main->panelTrain,
                                 main->sliderTranspose,
                                 main->buttonSpeed2,
                                 main->textExport,
                                 main->buttonExport};
    // EXPECT keeps the loop going, so one run counts all the null references and doesn't stop at
    // the first.
    for (const SceneObject* r : refs)
        EXPECT_NE(r, nullptr);
    // ASSERT leaves the test at once when the reference is null, unlike the EXPECT checks in the
    // loop above.
    ASSERT_NE(main->toggleSetting, nullptr);
    ASSERT_NE(main->textSong, nullptr);
    EXPECT_EQ(main->worldCanvas, &at("WorldCanvas"));
    // Child 2 is the last of the three children in front of the bars. Adding another one before it
    // would shift this reference and also the start of the bars at index 3.
    EXPECT_EQ(main->marimbaBody3, &main->marimbaScrollViewContentRectTransform->child(2));
    for (const auto& key : main->MarimbaTextures)
        EXPECT_FALSE(key.empty());

    // Positions 1 to 4 hold the slider, two texts and the button, in that order. Child 0 is left
    // unchecked.
    SceneObject& ex = *main->exportCanvas;
    EXPECT_NE(ex.child(1).getComponent<Slider>(), nullptr);
    // 100 is exactly representable as a float, so plain equality needs no tolerance.
    EXPECT_EQ(ex.child(1).getComponent<Slider>()->maxValue(), 100.0f);
    EXPECT_NE(ex.child(2).getComponent<Text>(), nullptr);
    EXPECT_NE(ex.child(3).getComponent<Text>(), nullptr);
    EXPECT_NE(ex.child(4).getComponent<Button>(), nullptr);

    EXPECT_NE(main->toggleMarimbaType->getComponent<Toggle>(), nullptr);
    EXPECT_NE(main->toggleMarimbaType->child(0).getComponent<Text>(), nullptr);
    EXPECT_NE(main->toggleMenu->getComponent<Toggle>(), nullptr);
    EXPECT_NE(main->buttonSpeed->child(0).getComponent<Text>(), nullptr);
    EXPECT_NE(main->buttonSpeed2->child(0).getComponent<Text>(), nullptr);
    EXPECT_NE(main->sliderTranspose->getComponent<Slider>(), nullptr);
    EXPECT_NE(main->sliderTranspose->getComponent<SliderTranspose>(), nullptr);
    // The text sits at child 2 here, while the speed buttons and the marimba toggle above have
    // theirs at child 0.
    EXPECT_NE(main->sliderTranspose->child(2).getComponent<Text>(), nullptr);
    EXPECT_NE(main->positionHandleRectTransform->getComponent<Image>(), nullptr);

    // The dialog panels: 0 -> 0 title, 1 message, 2..4 buttons with their labels.
    for (SceneObject* dialog :
         {&main->panelGeneral->gameObject(), &at("WorldCanvas/PanelGeneral")}) {
        // Both dialogs carry the same behaviour type, so they have to share one child layout. A
        // change to one panel's children must be repeated in the other.
        EXPECT_NE(dialog->getComponent<OrvikSimplePanelBehaviour>(), nullptr);
        EXPECT_NE(dialog->child(0).child(0).getComponent<Text>(), nullptr);
        EXPECT_NE(dialog->child(1).getComponent<Text>(), nullptr);
        // Each button keeps its label as its own child 0, so the text of the first button is
        // reached as child 2, then child 0.
        for (int b = 2; b <= 4; ++b) {
            EXPECT_NE(dialog->child(b).getComponent<Button>(), nullptr);
            EXPECT_NE(dialog->child(b).child(0).getComponent<Text>(), nullptr);
        }
    }
    // The player console.
    SceneObject& console = *main->panelRecordConsole;
    EXPECT_NE(console.getComponent<VoiceComponent>(), nullptr);
    EXPECT_NE(console.getComponent<OrvikMusicConsolePanelBehaviour>(), nullptr);
    EXPECT_NE(console.child(1).getComponent<Text>(), nullptr);
    // The order of this array is the order of the children, starting at child 3. Adding or moving
    // a console button means changing the array and the loop bounds together.
    const char* buttons[] = {"ButtonDelete", "ButtonShare",        "ButtonPlay",    "ButtonStop",
                             "ButtonPause",  "ButtonDeleteCancel", "ButtonDeleteOk"};
    for (int i = 3; i <= 9; ++i) {
        // Child 3 maps to entry 0, ButtonDelete, and child 9 to entry 6, ButtonDeleteOk, which
        // uses up all seven names.
        EXPECT_EQ(console.child(i).name(), buttons[i - 3]);
        EXPECT_NE(console.child(i).getComponent<Button>(), nullptr);
    }
}

TEST_F(SceneIndexTest, KeyboardBarsAndTemplates) {
    SceneObject& content = *main->marimbaScrollViewContentRectTransform;
    // For these three the image is looked for among the children and not at a fixed index, so
    // their inner layout is free to differ.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(content.child(i).getComponentInChildren<Image>(), nullptr);
    // 45 minus the three leading children gives 42 bars. The index is added to the messages below
    // so a failure names the bar.
    for (int i = 3; i < 45; ++i) {
        SceneObject& bar = content.child(i);
        EXPECT_NE(bar.getComponent<MarimbaBar>(), nullptr) << i;
        // The count is exact, so a bar with a fifth voice fails just as one with three does.
        EXPECT_EQ(bar.getComponents<VoiceComponent>().size(), 4u) << i;
        auto* animator = bar.child(0).getComponent<Animator>();
        // The animator is dereferenced for the state checks below, so a null ends the test here.
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(animator->hasState("NormalState"));
        EXPECT_TRUE(animator->hasState("TapState"));
        EXPECT_NE(bar.child(0).getComponent<Image>(), nullptr);
        EXPECT_NE(bar.child(0).child(0).getComponent<Image>(), nullptr); // support rectangle
        EXPECT_NE(bar.child(0).child(1).getComponent<Image>(), nullptr); // song rectangle
        EXPECT_NE(bar.child(0).child(1).child(0).getComponent<Image>(), nullptr); // roll marker
        EXPECT_EQ(bar.child(1).name(), "SongCircle");
        EXPECT_EQ(bar.child(2).name(), "SongSubRect");
        EXPECT_NE(bar.child(3).getComponent<Text>(), nullptr);
        // The view starts in the circle mode.
        EXPECT_TRUE(bar.child(1).activeSelf());
        // Exactly one of the two song shapes starts active: the circle at child 1 is on and the
        // rectangle at child 2 is off.
        EXPECT_FALSE(bar.child(2).activeSelf());
    }
    // The pools are told apart only by their position under the canvas, so swapping two of them
    // would hand out objects with the wrong children.
    SceneObject& marker = *at("MarimbaCanvas/#2").requireComponent<ObjectPooler>().pooledObject;
    EXPECT_NE(marker.getComponent<Image>(), nullptr);
    EXPECT_NE(marker.child(0).getComponent<Image>(), nullptr);
    EXPECT_NE(marker.child(1).getComponent<Image>(), nullptr);
    SceneObject& sub = *at("MarimbaCanvas/#3").requireComponent<ObjectPooler>().pooledObject;
    EXPECT_NE(sub.getComponent<Image>(), nullptr);
    EXPECT_NE(sub.child(0).getComponent<Image>(), nullptr);
    SceneObject& mallet = *at("MarimbaCanvas/#4").requireComponent<ObjectPooler>().pooledObject;
    EXPECT_NE(mallet.getComponent<Animator>(), nullptr);
    EXPECT_FALSE(mallet.requireComponent<Image>().raycastTarget()); // never takes a bar's touch
}

TEST_F(SceneIndexTest, MenusListsAndPanels) {
    // Below the menu panel the search goes by name, so the order of children inside SongView
    // doesn't matter, but the names do.
    EXPECT_NE(at("UICanvas/#17").findChild("SongView")->findChild("SongList"), nullptr);
    EXPECT_EQ(at("UICanvas/#17")
                  .findChild("SongView")
                  ->findChild("SongList")
                  ->requireComponent<SongList>()
                  .buttonSongTemplate,
              rig.scene->findRoot("Templates")->findChild("ButtonSong"));
    SceneObject& templates = *rig.scene->findRoot("Templates");
    EXPECT_NE(templates.findChild("ButtonSong")->getComponent<ButtonSong>(), nullptr);
    EXPECT_NE(templates.findChild("ButtonSong")->child(0).getComponent<Text>(), nullptr);
    EXPECT_NE(
        templates.findChild("ButtonRecord")->findChild("TextRecordName")->getComponent<Text>(),
        nullptr);
    // The row's own text reference must point at the text inside the same template, which the next
    // check confirms by address.
    auto& recordRow = templates.findChild("ButtonRecord")->requireComponent<ButtonRecord>();
    EXPECT_EQ(
        recordRow.TextRecordName,
        templates.findChild("ButtonRecord")->findChild("TextRecordName")->getComponent<Text>());
    // Kept as a reference because the catalogue checks further down compare against this same
    // template.
    SceneObject& worldSong = *templates.findChild("WorldSong");
    EXPECT_NE(worldSong.findChild("TextSongName"), nullptr);
    EXPECT_NE(worldSong.findChild("TextAuthor"), nullptr);
    EXPECT_NE(worldSong.getComponent<Button>(), nullptr);
    SceneObject& app = *templates.findChild("OtherAppInfo");
    EXPECT_NE(app.child(0).getComponent<Image>(), nullptr);
    EXPECT_NE(app.child(0).child(0).getComponent<Text>(), nullptr);
    EXPECT_NE(app.child(1).child(0).getComponent<Image>(), nullptr);

    // The reverb panel: preset drop-down and 14 rows (name, 0 slider with 1 -> 0 fill, 1 value).
    SceneObject& reverb = *at("SettingCanvas").findChild("PanelReverb");
    EXPECT_NE(reverb.findChild("DropdownPreset")->getComponent<Dropdown>(), nullptr);
    SceneObject& rows = *reverb.findChild("Settings");
    // ASSERT guards the loop, which indexes children 0 to 13 and would run past the end if there
    // were fewer rows.
    ASSERT_EQ(rows.childCount(), 14);
    for (int i = 0; i < 14; ++i) {
        SceneObject& row = rows.child(i);
        EXPECT_NE(row.getComponent<Text>(), nullptr);
        EXPECT_NE(row.child(0).getComponent<Slider>(), nullptr);
        // The fill image lies three levels below the row: the slider at child 0, then its child 1,
        // then that one's child 0.
        EXPECT_NE(row.child(0).child(1).child(0).getComponent<Image>(), nullptr);
        EXPECT_NE(row.child(1).getComponent<Text>(), nullptr);
    }
    // Row 10 is the eleventh row, counted from zero. Inserting a row before it would move this
    // limit onto another slider.
    EXPECT_EQ(rows.child(10).child(0).getComponent<Slider>()->maxValue(), 20000.0f);

    // The catalogue.
    SceneObject& world = at("WorldCanvas");
    // Paths given to an object are relative to it, so TopBar is looked up under WorldCanvas.
    // tryFind returns a pointer, where find returns a reference.
    SceneObject& sort = *world.tryFind("TopBar/ButtonSort");
    EXPECT_NE(sort.getComponent<Toggle>(), nullptr);
    EXPECT_NE(sort.child(1).getComponent<Text>(), nullptr);
    SceneObject& sortView = *world.findChild("SortView");
    // Stops here on a wrong count, since the loop below indexes all four entries.
    ASSERT_EQ(sortView.childCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(sortView.child(i).child(0).getComponent<Text>(), nullptr);
    EXPECT_NE(world.find("TopBar/InputFieldSearch").getComponent<InputField>(), nullptr);
    EXPECT_NE(world.find("TopBar/InputFieldSearch/ButtonSearchCancel").getComponent<Button>(),
              nullptr);
    EXPECT_NE(world.findChild("Scroller")->getComponent<RecyclingListView>(), nullptr);
    // The catalogue's references are those objects.
    const auto& canvas = world.requireComponent<WorldCanvas>();
    // These comparisons are by address, so each field must refer to the object checked above and
    // not to another of the same type.
    EXPECT_EQ(canvas.ButtonSort, &sort);
    EXPECT_EQ(canvas.SortView, &sortView);
    EXPECT_EQ(canvas.InputFieldSearch, &world.find("TopBar/InputFieldSearch"));
    EXPECT_EQ(canvas.ButtonSearchCancel, &world.find("TopBar/InputFieldSearch/ButtonSearchCancel"));
    // This is the catalogue's own dialog under WorldCanvas, separate from the one Main holds under
    // UICanvas.
    EXPECT_EQ(canvas.PanelGeneral,
              world.find("PanelGeneral").getComponent<OrvikSimplePanelBehaviour>());
    EXPECT_EQ(canvas.Scroller, world.findChild("Scroller")->getComponent<RecyclingListView>());
    EXPECT_EQ(canvas.WorldSongTemplate, &worldSong);
    const auto& songRow = worldSong.requireComponent<WorldSong>();
    EXPECT_EQ(songRow.TextSongName, worldSong.findChild("TextSongName")->getComponent<Text>());
    EXPECT_EQ(songRow.TextAuthor, worldSong.findChild("TextAuthor")->getComponent<Text>());

    // The more-apps panel's list container: 2 -> 0 -> 0, and its entry template.
    EXPECT_EQ(at("UICanvas/#19/#2/#0/#0").name(), "Content");
    // The panel's entry template must be the same OtherAppInfo object whose images and text were
    // checked above, so those checks also cover what the panel refers to.
    EXPECT_EQ(at("UICanvas/#19").requireComponent<PanelMoreApp>().entryTemplate, &app);
    EXPECT_NE(app.getComponent<OtherAppInfo>(), nullptr);
}

} // namespace
