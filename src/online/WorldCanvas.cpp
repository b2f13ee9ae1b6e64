/*
 * Keeps the catalogue in data_, which owns its entries, and shows either all of it or the matches
 * in filteredList_, whose raw pointers lead into data_; filtered_ tells which. Loading, searching
 * and sorting change these fields and then call reload, and the list view gets its rows through
 * the data source methods, which read viewCount and viewAt. Loads and song downloads are routines
 * of this object, so hide ends them. init comes before the first show: without it the list view
 * has no data source and a downloaded song no controller.
 */
#include "online/WorldCanvas.h"

#include "keyboard/Marimba.h"
#include "online/LocaleText.h"
#include "online/OnlineJson.h"
#include "online/WorldSong.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Platform.h"
#include "platform/scene/InputField.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "shell/Admob.h"
#include "shell/Main.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <algorithm>
#include <sstream>

using tonvale::scene::SceneObject;

namespace {

bool reachable() {
    const tonvale::Http* http = tonvale::platform().http;
    return http && http->isReachable();
}

const std::string& baseUrl() {
    return tonvale::platform().build.serviceBaseUrl;
}

// The search text's keywords: trimmed, lower case, split at every blank and comma.
std::vector<std::string> keywordsOf(const std::string& searchStr) {
    const std::string text = LocaleText::toLower(LocaleText::trim(searchStr));
    std::vector<std::string> words;
    std::size_t start = 0;
    // Runs one step past the last character so that the end closes the last word; the size test
    // comes first, so text[k] is not read there. With "do, re" the comma at 2 yields "do", the
    // blank at 3 yields nothing because start is already 3, and the end at 6 yields "re".
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k == text.size() || text[k] == ' ' || text[k] == ',') {
            if (k > start)
                words.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    }
    return words;
}

} // namespace

// ---- constants ----------------------------------------------------------------------------------

std::string WorldCanvas::URL_CHECKIN() {
    return baseUrl() + "/marimba/checkin";
}
std::string WorldCanvas::URL() {
    return baseUrl() + "/marimba/tablistv2";
}
std::string WorldCanvas::URL_DOWNLOAD_TAB() {
    return baseUrl() + "/marimba/tab";
}

// Leaves data_, filteredList_, filtered_ and loadingRoutine_ at their defaults: the owning
// pointers cannot be copied, and copied filter pointers would lead into the other object's
// entries. A new field that a copy should keep has to be added here by hand.
WorldCanvas::WorldCanvas(const WorldCanvas& other)
    : Behaviour(other), ListViewDataSource(other), ButtonSort(other.ButtonSort),
      SortView(other.SortView), InputFieldSearch(other.InputFieldSearch),
      ButtonSearchCancel(other.ButtonSearchCancel), PanelGeneral(other.PanelGeneral),
      WorldSongTemplate(other.WorldSongTemplate), Scroller(other.Scroller), isFirst(other.isFirst),
      MainController(other.MainController) {}

// ---- lifecycle ----------------------------------------------------------------------------------

void WorldCanvas::init() {
    MainController = Marimba::MainObj;
    clearList();
    if (Scroller)
        Scroller->setDataSource(this);
}

void WorldCanvas::show() {
    gameObject().setActive(true);
    Admob::showBanner();
    if (PanelGeneral)
        PanelGeneral->hide();
    closeSortOptions();
    // A load of an earlier visit stopped when the view was hidden.
    loadingRoutine_ = {};
    // isFirst stays as it is on this path, so the next showing with a network still makes the
    // first load.
    if (!reachable()) {
        showNoConnectionPanel();
        return;
    }
    if (isFirst) {
        updateGlobalTabList();
        // Cleared when the load is asked for, not when it succeeds: after a failed first load only
        // Refresh asks again.
        isFirst = false;
    }
}

void WorldCanvas::hide() {
    if (MainController)
        MainController->BanerInState();
    if (PanelGeneral)
        PanelGeneral->hide();
    // Deactivating the object stops the list load and every song download.
    gameObject().setActive(false);
}

// ---- buttons ------------------------------------------------------------------------------------

void WorldCanvas::_on_ButtonExit_pressed() {
    hide();
}

void WorldCanvas::_on_ButtonRefresh_pressed() {
    if (reachable())
        updateGlobalTabList();
    else
        showNoConnectionPanel();
}

void WorldCanvas::_on_ButtonSearchCancel_pressed() {
    // An emptied field raises its change event, which shows the whole list; a field that was
    // empty already raises none.
    if (InputFieldSearch)
        InputFieldSearch->requireComponent<tonvale::scene::InputField>().setText("");
}

// ---- search and sort
// ------------------------------------------------------------------------------

void WorldCanvas::_on_InputFieldSearch_changed(const std::string& searchStr) {
    if (ButtonSearchCancel)
        ButtonSearchCancel->setActive(!searchStr.empty());
    filtered_ = false;
    filteredList_.clear();
    if (!searchStr.empty()) {
        const std::vector<std::string> words = keywordsOf(searchStr);
        if (!words.empty()) {
            // Set before the search, so that no match at all gives an empty list, not the whole
            // one.
            filtered_ = true;
            for (const auto& e : data_) {
                // Each word may match in either field: "red ann" finds the name "Red Moon" by the
                // author "Anna".
                const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                    return e->nLower.find(w) != std::string::npos ||
                           e->aLower.find(w) != std::string::npos;
                });
                if (all)
                    filteredList_.push_back(e.get());
            }
        }
    }
    reload(true);
}

WorldCanvas::Compare WorldCanvas::comparison(int mode) {
    switch (mode) {
    case 0:
        return &compareIDDescending;
    case 1:
        return &compareIDAscending;
    case 2:
        return &compareNameAscending;
    case 3:
        return &compareNameDescending;
    default:
        return nullptr;
    }
}

void WorldCanvas::_on_ButtonSort_pressed(int mode) {
    const Compare less = comparison(mode);
    if (!less)
        return; // only the four options call this
    // Only the owning pointers change places, so the entries stay where they are and the pointers
    // in filteredList_ remain valid. The sort is not stable: songs with equal keys may change
    // their order.
    std::sort(data_.begin(), data_.end(),
              [less](const auto& x2, const auto& x1) { return less(x2->info, x1->info); });
    // The matches have an order of their own, so they must be sorted too for the shown rows to
    // change.
    if (filtered_) {
        std::sort(filteredList_.begin(), filteredList_.end(),
                  [less](const Entry* x2, const Entry* x1) { return less(x2->info, x1->info); });
    }
    reload(true);
    showSortLabel(mode);
    closeSortOptions();
}

bool WorldCanvas::compareIDDescending(const WorldSongInfo& x2, const WorldSongInfo& x1) {
    return x2.i > x1.i;
}
bool WorldCanvas::compareIDAscending(const WorldSongInfo& x2, const WorldSongInfo& x1) {
    return x2.i < x1.i;
}
bool WorldCanvas::compareNameAscending(const WorldSongInfo& x2, const WorldSongInfo& x1) {
    return LocaleText::compare(x2.n, x1.n) < 0;
}
// Equal names give 0 in both orders, so neither goes before the other, as std::sort requires; a
// plain "not ascending" would break that.
bool WorldCanvas::compareNameDescending(const WorldSongInfo& x2, const WorldSongInfo& x1) {
    // The exact negation of the ascending order's comparison.
    return -LocaleText::compare(x2.n, x1.n) < 0;
}

void WorldCanvas::showSortLabel(int mode) {
    if (!ButtonSort || !SortView)
        return;
    const std::string& name =
        SortView->child(mode).child(0).requireComponent<tonvale::scene::Text>().text();
    ButtonSort->child(1).requireComponent<tonvale::scene::Text>().setText(name);
}

void WorldCanvas::closeSortOptions() {
    if (ButtonSort)
        ButtonSort->requireComponent<tonvale::scene::Toggle>().setIsOn(false);
}

// ---- loading the list ---------------------------------------------------------------------------

void WorldCanvas::updateGlobalTabList() {
    // Two loads at once would both append to data_ and list songs twice.
    stopRoutine(loadingRoutine_);
    loadingRoutine_ = startRoutine(updateGlobalTabListProcess());
}

tonvale::scene::Routine WorldCanvas::updateGlobalTabListProcess() {
    tonvale::Http* http = tonvale::platform().http;
    if (!http) {
        showErrorPanel();
        co_return;
    }
    const tonvale::HttpResponse checkin = co_await http->get(URL_CHECKIN());
    const std::optional<int> count =
        checkin.ok ? OnlineJson::readPageCount(checkin.body) : std::nullopt;
    if (!count) {
        showErrorPanel();
        co_return; // the list in memory stays as it was
    }
    // The old list is given up only now that the check-in has succeeded. The reload follows at
    // once so that the list view does not go on asking for rows that are gone.
    clearList();
    reload(false);
    co_await tonvale::scene::nextFrame();

    // Only the label returns to option 0: nothing is sorted here, and the entries keep the order
    // in which they arrive.
    showSortLabel(0);
    closeSortOptions();
    _on_ButtonSearchCancel_pressed();
    co_await tonvale::scene::nextFrame();

    // A count of 3 fetches pages 3, 2 and 1; a count of 0 leaves the list empty without an error
    // message.
    for (int k = *count; k > 0; --k) {
        // The id only ever reaches the address as a decimal number.
        const tonvale::HttpResponse page = co_await http->get(URL() + "/" + std::to_string(k));
        // A page that fails to arrive costs only its own songs; the next lower one is still
        // fetched.
        if (!page.ok) {
            showErrorPanel();
            continue;
        }
        std::optional<WorldSongList> songs;
        try {
            songs = OnlineJson::readWorldSongList(page.body);
        } catch (const OnlineJson::Malformed& e) {
            // A body the reader refuses ends the load; what came before it stays.
            tonvale::files::debugLog(std::string("Tonvale: catalogue page ") + std::to_string(k) +
                                     " unreadable: " + e.what());
            co_return;
        }
        if (songs && songs->list)
            appendPage(std::move(*songs->list));
    }
}

// The matches point into data_, so both lists are emptied together. Pointers and references got
// from dataList, viewList and viewAt end here too.
void WorldCanvas::clearList() {
    // The swaps free the memory of the removed entries now, before the first page arrives.
    std::vector<std::unique_ptr<Entry>>().swap(data_);
    std::vector<const Entry*>().swap(filteredList_);
    filtered_ = false;
}

void WorldCanvas::appendPage(std::vector<WorldSongInfo>&& songs) {
    data_.reserve(data_.size() + songs.size());
    for (WorldSongInfo& song : songs) {
        auto e = std::make_unique<Entry>();
        // The lower-case copies must be made before the move below, which takes the strings out of
        // song.
        e->nLower = LocaleText::toLower(song.n);
        e->aLower = LocaleText::toLower(song.a);
        e->info = std::move(song);
        data_.push_back(std::move(e));
    }
    // The new page shows the whole list: a search in force is dropped, its text stays.
    filtered_ = false;
    filteredList_.clear();
    reload(true);
}

void WorldCanvas::reload(bool keepScrollPosition) {
    if (Scroller)
        Scroller->reloadData(keepScrollPosition ? Scroller->normalizedScrollPosition() : 0.0f);
}

// ---- downloading a song -------------------------------------------------------------------------

void WorldCanvas::playWorldSong(int songId, const std::string& songName) {
    // The handle is not kept, so picking a second song does not stop the first download.
    startRoutine(playSong(songId, songName));
}

// songName is taken by value because the routine outlives the call: after the co_await a reference
// could lead to a row that has since been given another song.
tonvale::scene::Routine WorldCanvas::playSong(int songId, std::string songName) {
    tonvale::Http* http = tonvale::platform().http;
    if (!http) {
        showErrorPanel();
        co_return;
    }
    const tonvale::HttpResponse song =
        co_await http->get(URL_DOWNLOAD_TAB() + "/" + std::to_string(songId));
    if (!song.ok) {
        showErrorPanel();
        co_return;
    }
    std::istringstream songStream(song.body);
    if (MainController)
        MainController->_on_chooseWorldSong(songStream, songName);
    // Must come after the handover: hiding stops this object's routines, and with them any other
    // download still under way.
    hide();
}

// ---- dialogs ------------------------------------------------------------------------------------

void WorldCanvas::showPanel(const std::string& title, const std::string& text) {
    if (PanelGeneral)
        PanelGeneral->init(title, text, "Cancel", std::nullopt, std::nullopt, nullptr);
}

void WorldCanvas::showErrorPanel() {
    showPanel("Error", "Connection error. Try again!");
}

void WorldCanvas::showNoConnectionPanel() {
    showPanel("Error", "Network is unavailable. Please check your network connection!");
}

// ---- the lists ----------------------------------------------------------------------------------

std::vector<const WorldSongInfo*> WorldCanvas::dataList() const {
    std::vector<const WorldSongInfo*> out;
    out.reserve(data_.size());
    for (const auto& e : data_)
        out.push_back(&e->info);
    return out;
}

std::vector<const WorldSongInfo*> WorldCanvas::viewList() const {
    if (!filtered_)
        return dataList();
    std::vector<const WorldSongInfo*> out;
    out.reserve(filteredList_.size());
    for (const Entry* e : filteredList_)
        out.push_back(&e->info);
    return out;
}

int WorldCanvas::viewCount() const {
    return int(filtered_ ? filteredList_.size() : data_.size());
}

// index counts the shown rows: with a search in force, 0 is the first match. at() throws
// std::out_of_range past the end, and for a negative index too, since the cast makes it huge.
const WorldSongInfo& WorldCanvas::viewAt(int index) const {
    return filtered_ ? filteredList_.at(std::size_t(index))->info
                     : data_.at(std::size_t(index))->info;
}

// ---- data source --------------------------------------------------------------------------------

int WorldCanvas::GetNumberOfCells(tonvale::scene::RecyclingListView&) {
    return viewCount();
}

float WorldCanvas::GetCellViewSize(tonvale::scene::RecyclingListView&, int) {
    return CELL_SIZE;
}

// Cells are recycled, so show must fill the cell each time, whatever song it held before.
SceneObject* WorldCanvas::GetCellView(tonvale::scene::RecyclingListView& scroller, int dataIndex,
                                      int) {
    SceneObject& cell = scroller.getCellView(*WorldSongTemplate);
    cell.requireComponent<WorldSong>().show(viewAt(dataIndex));
    return &cell;
}
