#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/KeyboardContent.h"
#include "content/ScreenLayout.h"
#include "online/OtherAppInfo.h"
#include "online/WorldSong.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Scene.h"
#include "recording/ButtonRecord.h"
#include "shell/ButtonSong.h"
#include "song/BlastEffectStopAction.h"

// "Templates": the hidden originals of every pooled object, menu entry and list cell.

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

Templates buildTemplates(Scene& scene) {
    SceneObject& root = scene.createRoot("Templates", -100);
    root.setActive(false);
    Templates t{};

    SceneObject& marker = placeCentered(root, "CircleMarker", {0, 0}, {110, 110});
    picture(marker, "art/note_marker");
    SceneObject& ring = stretched(marker, "Ring");
    picture(ring, "art/ring");
    SceneObject& markerRoll = placeCentered(marker, "RollIndicator", {0, 0}, {44, 44});
    picture(markerRoll, "art/roll_indicator");
    t.circleMarker = &marker;

    // A falling note starts on top of its bar's song sub-rectangle (650 above the baseline) and
    // slides 450 down, its leading edge (the pivot, where its blast bursts) landing 200 above
    // the baseline, on the lower part of the natural bars that the toolbar leaves in view.
    SceneObject& sub = place(root, "SubRect", {0.5f, 1.0f}, {0.5f, 0.0f}, {0, 0}, {100, 160});
    picture(sub, "art/sub_rect");
    SceneObject& subRoll = placeCentered(sub, "RollIndicator", {0, 0}, {40, 40});
    picture(subRoll, "art/roll_indicator");
    t.subRect = &sub;

    SceneObject& blast = placeCentered(root, "BlastEffect", {0, 0}, {10, 10});
    auto& particles = blast.addComponent<tonvale::scene::ParticleEffect>();
    particles.count = 14;
    particles.lifetime = 0.45f;
    particles.speed = 450.0f;
    particles.size = 40.0f;
    particles.setRaycastTarget(false);
    // Each clone's effect hands its own object back to the pool when its burst is over.
    auto& stopAction = blast.addComponent<BlastEffectStopAction>();
    particles.onFinished.connect(&stopAction, &BlastEffectStopAction::OnParticleSystemStopped);
    t.blastEffect = &blast;

    t.mallet = &addMalletTemplate(root);

    // A song menu entry; two lines fit for the title that breaks before its performer.
    Button& song = textButton(root, "ButtonSong", "", TOP, {0, 0}, {520, 70}, 26);
    song.gameObject().rectTransform().pivot = {0.5f, 1.0f}; // SongList stacks them from the top
    song.onClick.connect(&song.gameObject().addComponent<ButtonSong>(), &ButtonSong::_on_pressed);
    t.buttonSong = &song.gameObject();

    SceneObject& record = place(root, "ButtonRecord", TOP, TOP, {0, 0}, {360, 64});
    record.addComponent<tonvale::scene::Image>("art/button", Color{1, 1, 1, 0.6f});
    Button& recordButton = record.addComponent<Button>();
    SceneObject& recordName = stretched(record, "TextRecordName");
    // Small enough that a recording's time-stamped name fits the list's width on one line.
    label(recordName, "", 20, TextAlignment::MiddleLeft);
    auto& recordRow = record.addComponent<ButtonRecord>();
    recordRow.TextRecordName = recordName.getComponent<tonvale::scene::Text>();
    recordButton.onClick.connect(&recordRow, &ButtonRecord::_on_pressed);
    t.buttonRecord = &record;

    SceneObject& world = place(root, "WorldSong", TOP, TOP, {0, 0}, {900, 96});
    world.addComponent<tonvale::scene::Image>("art/button", Color{1, 1, 1, 0.7f});
    Button& worldButton = world.addComponent<Button>();
    SceneObject& worldName =
        place(world, "TextSongName", {0, 0.5f}, {0, 0.5f}, {30, 16}, {820, 44});
    auto& worldNameText = label(worldName, "", 32, TextAlignment::MiddleLeft);
    SceneObject& worldAuthor =
        place(world, "TextAuthor", {0, 0.5f}, {0, 0.5f}, {30, -24}, {820, 34});
    auto& worldAuthorText = label(worldAuthor, "", 24, TextAlignment::MiddleLeft, TEXT_DIM);
    auto& worldRow = world.addComponent<WorldSong>();
    worldRow.TextSongName = &worldNameText;
    worldRow.TextAuthor = &worldAuthorText;
    worldButton.onClick.connect(&worldRow, &WorldSong::_on_Pressed);
    t.worldSong = &world;

    SceneObject& app = place(root, "OtherAppInfo", TOP, TOP, {0, 0}, {900, 200});
    picture(app, "art/button", Color{1, 1, 1, 0.6f});
    // Until their pictures arrive the icon and the thumbnail show placeholders; a download that
    // fails leaves them so.
    SceneObject& icon = place(app, "Icon", LEFT, LEFT, {20, 0}, {160, 160});
    picture(icon, "art/icon_more_apps", TEXT_DIM);
    SceneObject& appName = place(icon, "Name", {1, 0.5f}, {0, 0.5f}, {20, 50}, {360, 50});
    label(appName, "", 30, TextAlignment::MiddleLeft);
    SceneObject& video = place(app, "Video", RIGHT, RIGHT, {-20, 0}, {280, 160});
    picture(video, "", Color{0, 0, 0, 0.4f});
    SceneObject& thumb = stretched(video, "Thumbnail");
    picture(thumb, "art/video_placeholder");
    auto& appEntry = app.addComponent<OtherAppInfo>();
    textButton(app, "ButtonPreview", "Video", {0.5f, 0.5f}, {-150, -50}, {160, 60}, 24)
        .onClick.connect(&appEntry, &OtherAppInfo::_on_ButtonPreview_pressed);
    textButton(app, "ButtonTry", "Try", {0.5f, 0.5f}, {30, -50}, {160, 60}, 24)
        .onClick.connect(&appEntry, &OtherAppInfo::_on_ButtonTry_pressed);
    t.otherAppInfo = &app;
    return t;
}

} // namespace tonvale::content
