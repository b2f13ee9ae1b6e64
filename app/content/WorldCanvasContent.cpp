#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/NarrowScreenFitter.h"
#include "content/ScreenLayout.h"
#include "keyboard/RaycastTarget.h"
#include "online/WorldCanvas.h"
#include "platform/scene/InputField.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scene.h"
#include "shell/Main.h"

#include <array>

// "WorldCanvas": the online catalogue screen.

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

namespace {
// The top bar's row: the search field (700, centred) and the sort button (its left edge 490
// in from the right) need half the width plus 350 + 490, and 40 between them.
constexpr float CATALOGUE_LAYOUT_WIDTH = 2.0f * (350.0f + 490.0f + 40.0f);
} // namespace

void buildWorldCanvas(Scene& scene, Main& main, const Templates& t) {
    SceneObject& canvas = scene.createRoot("WorldCanvas", 30);
    auto& world = canvas.addComponent<WorldCanvas>();
    canvas.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, 2.0f * HALF_HEIGHT + 200.0f};
    // Narrower screens (portrait, and barely 4:3) see the whole catalogue scaled down.
    canvas.addComponent<NarrowScreenFitter>(CATALOGUE_LAYOUT_WIDTH, 100.0f);
    SceneObject& backdrop = stretched(canvas, "Background");
    backdrop.addComponent<tonvale::scene::Image>("art/background");
    SceneObject& top = place(canvas, "TopBar", {0.5f, 1}, {0.5f, 1}, {0, -100}, {2276, 140});
    top.rectTransform().anchorMin = {0, 1};
    top.rectTransform().anchorMax = {1, 1};
    top.rectTransform().sizeDelta = {0, 140};
    picture(top, "art/toolbar");
    iconButton(top, "ButtonExit", "art/icon_close", LEFT, {80, 0})
        .onClick.connect(&world, &WorldCanvas::_on_ButtonExit_pressed);
    SceneObject& title = place(top, "Title", LEFT, LEFT, {150, 0}, {500, 80});
    label(title, "Online songs", 40, TextAlignment::MiddleLeft, ACCENT);
    SceneObject& search = place(top, "InputFieldSearch", CENTER, CENTER, {0, 0}, {700, 80});
    search.addComponent<tonvale::scene::Image>("art/input_field");
    SceneObject& searchText = place(search, "Text", LEFT, LEFT, {70, 0}, {560, 70});
    label(searchText, "", 30, TextAlignment::MiddleLeft, TEXT_LIGHT);
    SceneObject& placeholder = place(search, "Placeholder", LEFT, LEFT, {70, 0}, {560, 70});
    label(placeholder, "Search songs", 30, TextAlignment::MiddleLeft, Color{0.4f, 0.38f, 0.36f, 1});
    SceneObject& searchIcon = place(search, "Icon", LEFT, CENTER, {36, 0}, {44, 44});
    picture(searchIcon, "art/icon_search", Color{0.3f, 0.28f, 0.26f, 1});
    auto& field = search.addComponent<tonvale::scene::InputField>();
    field.setTextComponent(&searchText);
    field.setPlaceholder(&placeholder);
    Button& cancel =
        iconButton(search, "ButtonSearchCancel", "art/icon_close", RIGHT, {-40, 0}, 60);
    cancel.gameObject().setActive(false);
    cancel.onClick.connect(&world, &WorldCanvas::_on_ButtonSearchCancel_pressed);
    field.onValueChanged.connect(&world, &WorldCanvas::_on_InputFieldSearch_changed);
    iconButton(top, "ButtonRefresh", "art/icon_refresh", RIGHT, {-80, 0})
        .onClick.connect(&world, &WorldCanvas::_on_ButtonRefresh_pressed);
    SceneObject& sortObject = place(top, "ButtonSort", RIGHT, CENTER, {-340, 0}, {300, 90});
    sortObject.addComponent<tonvale::scene::Image>("art/button");
    SceneObject& sortIcon = place(sortObject, "Icon", LEFT, CENTER, {40, 0}, {48, 48});
    picture(sortIcon, "art/icon_sort", TEXT_LIGHT);
    SceneObject& sortLabel = place(sortObject, "Label", LEFT, LEFT, {76, 0}, {210, 70});
    label(sortLabel, "Newest", 28, TextAlignment::MiddleLeft);
    auto& sortToggle = sortObject.addComponent<Toggle>(false);
    SceneObject& sortView = place(canvas, "SortView", {1, 1}, {1, 1}, {-190, -250}, {300, 340});
    sortView.addComponent<tonvale::scene::Image>("art/panel");
    const std::array<const char*, 4> sorts = {"Newest", "Oldest", "Name A-Z", "Name Z-A"};
    // Each option passes its own index in SortView as the mode.
    for (int i = 0; i < 4; ++i)
        textButton(sortView, "Sort" + std::to_string(i), sorts[std::size_t(i)], TOP,
                   {0, -50.0f - 80.0f * i}, {270, 70}, 28)
            .onClick.connect([&world, i] { world._on_ButtonSort_pressed(i); });
    openWith(sortToggle, sortView);

    // The canvas reaches 100 units past the screen at the top and at the bottom: the list runs
    // from 20 below the top bar down to 20 above the screen's bottom edge, whatever its height.
    SceneObject& list = place(canvas, "Scroller", {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {1000, 0});
    list.rectTransform().anchorMax = {0.5f, 1};
    list.rectTransform().sizeDelta = {1000, -(260.0f + 120.0f)};
    list.rectTransform().anchoredPosition = {0, (120.0f - 260.0f) / 2.0f};
    list.addComponent<RaycastTarget>();
    auto& scroller = list.addComponent<tonvale::scene::RecyclingListView>();
    // The sort options open over the list.
    sortView.setAsLastSibling();

    SceneObject& dialog = screenLayer(canvas, "PanelGeneral", 0.5f, 2.0f * HALF_HEIGHT + 200.0f);
    // The whole canvas, however tall the fitter makes it on narrow screens.
    dialog.rectTransform().anchorMax.y = 1.0f;
    dialog.rectTransform().sizeDelta.y = 0.0f;
    world.PanelGeneral = &dialogPanel(dialog);
    dialog.setActive(false);

    world.ButtonSort = &sortObject;
    world.SortView = &sortView;
    world.InputFieldSearch = &search;
    world.ButtonSearchCancel = &cancel.gameObject();
    world.WorldSongTemplate = t.worldSong;
    world.Scroller = &scroller;
    main.worldCanvas = &canvas;
}

} // namespace tonvale::content
