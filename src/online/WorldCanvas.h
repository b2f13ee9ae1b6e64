#pragma once
// WorldCanvas: the online song catalogue on the "WorldCanvas" object, a full-screen view in
// which the user browses the songs published on the content server, narrows them with search
// words, sorts them and picks one. The picked song is downloaded as a Standard MIDI File and
// handed to the controller (Main::_on_chooseWorldSong). Everything lives in memory for the run.
//
// The list is requested on the first show() that finds a network, and again only on Refresh:
// the check-in gives the number of pages, which are then fetched one after another from the
// highest number down to 1, each appended in the server's order. Hiding the view stops the load
// where it is and abandons song downloads. Every failure the user must know of shows one of two
// messages in the view's own dialog. Main thread only.
//
// Scene: ButtonSort (a toggle; child 1 its label), SortView (children 0..3 the sort options,
// each with its label as child 0), InputFieldSearch, ButtonSearchCancel, PanelGeneral, the
// WorldSong cell template and Scroller are set by the scene content, which also binds the
// buttons, the search field's change event and the sort options to the handlers below.

#include "online/WorldSongInfo.h"
#include "online/WorldSongList.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/ListViewDataSource.h"

#include <memory>
#include <string>
#include <vector>

class Main;
class OrvikSimplePanelBehaviour;
namespace tonvale::scene {
class RecyclingListView;
class SceneObject;
} // namespace tonvale::scene

class WorldCanvas : public tonvale::scene::Behaviour, public tonvale::scene::ListViewDataSource {
  public:
    using WorldSongInfo = ::WorldSongInfo;
    using WorldSongList = ::WorldSongList;

    // The service base URL (platform().build.serviceBaseUrl) followed by these paths.
    static std::string URL_CHECKIN();      // ".../marimba/checkin"
    static std::string URL();              // ".../marimba/tablistv2"; "/<page>" follows
    static std::string URL_DOWNLOAD_TAB(); // ".../marimba/tab"; "/<id>" follows
    // Layout units of every row.
    static constexpr float CELL_SIZE = 200.0f;

    // ---- references set in the scene ---------------------------------------------------------
    tonvale::scene::SceneObject* ButtonSort = nullptr;
    tonvale::scene::SceneObject* SortView = nullptr;
    tonvale::scene::SceneObject* InputFieldSearch = nullptr;
    tonvale::scene::SceneObject* ButtonSearchCancel = nullptr;
    OrvikSimplePanelBehaviour* PanelGeneral = nullptr;
    tonvale::scene::SceneObject* WorldSongTemplate = nullptr; // carries WorldSong
    tonvale::scene::RecyclingListView* Scroller = nullptr;

    // ---- state -------------------------------------------------------------------------------
    bool isFirst = true; // the list has not been requested in this run
    Main* MainController = nullptr;

    WorldCanvas() = default;
    // A copy holds no entries and no loading routine; its list is the copy's own.
    WorldCanvas(const WorldCanvas& other);
    WorldCanvas& operator=(const WorldCanvas&) = delete;

    // Once at start-up: takes the controller (Marimba::MainObj), starts with an empty list and
    // becomes the list view's data source.
    void init();
    void show();
    void hide();

    void _on_ButtonExit_pressed();
    // Loads the list again from the check-in when there is a network.
    void _on_ButtonRefresh_pressed();
    // Empties the search field (its change event then shows the whole list).
    void _on_ButtonSearchCancel_pressed();
    // Every change of the search text: the entries in which every keyword (the text split at
    // blanks and commas, in lower case) occurs in the lower-case name or author.
    void _on_InputFieldSearch_changed(const std::string& searchStr);
    // A sort option, mode 0..3: id descending, id ascending, name ascending, name descending.
    void _on_ButtonSort_pressed(int mode);

    // Stops a load under way and starts one from the check-in.
    void updateGlobalTabList();
    tonvale::scene::Routine updateGlobalTabListProcess();
    // Starts downloading the song; the first download to succeed hands its song over.
    void playWorldSong(int songId, const std::string& songName);
    tonvale::scene::Routine playSong(int songId, std::string songName);

    void showPanel(const std::string& title, const std::string& text);
    void showErrorPanel();
    void showNoConnectionPanel();

    // The orders of the sorts: true when x2 goes before x1.
    static bool compareIDDescending(const WorldSongInfo& x2, const WorldSongInfo& x1);
    static bool compareIDAscending(const WorldSongInfo& x2, const WorldSongInfo& x1);
    static bool compareNameAscending(const WorldSongInfo& x2, const WorldSongInfo& x1);
    static bool compareNameDescending(const WorldSongInfo& x2, const WorldSongInfo& x1);

    // ---- the lists ---------------------------------------------------------------------------
    // Every entry loaded in this run, in the current order.
    std::vector<const WorldSongInfo*> dataList() const;
    // The entries shown: dataList itself while no search filter is in force.
    std::vector<const WorldSongInfo*> viewList() const;
    bool isFiltered() const { return filtered_; }
    int viewCount() const;
    const WorldSongInfo& viewAt(int index) const;

    // ---- data source of Scroller -------------------------------------------------------------
    int GetNumberOfCells(tonvale::scene::RecyclingListView& scroller) override;
    float GetCellViewSize(tonvale::scene::RecyclingListView& scroller, int dataIndex) override;
    tonvale::scene::SceneObject* GetCellView(tonvale::scene::RecyclingListView& scroller,
                                             int dataIndex, int cellIndex) override;

  private:
    // An entry with its name and author in lower case, made once when its page arrives, so
    // a keystroke of the search costs a substring test per entry and nothing more.
    struct Entry {
        WorldSongInfo info;
        std::string nLower;
        std::string aLower;
    };
    using Compare = bool (*)(const WorldSongInfo&, const WorldSongInfo&);

    void clearList();
    void appendPage(std::vector<WorldSongInfo>&& songs);
    void reload(bool keepScrollPosition);
    void showSortLabel(int mode);
    void closeSortOptions();
    static Compare comparison(int mode);

    std::vector<std::unique_ptr<Entry>> data_; // owns the entries: dataList
    std::vector<const Entry*> filteredList_;   // viewList while a search filter is in force
    bool filtered_ = false;
    tonvale::scene::RoutineHandle loadingRoutine_;
};
