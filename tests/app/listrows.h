// What a scrolling list (app/scrolllist) shows right of its rows: the gap,
// its scroll bar and its frame, compared with what the same list shows
// there with blank entries, the selection and the scroll kept. A name wider
// than the rows changes nothing there.
#ifndef TESTS_APP_LISTROWS_H
#define TESTS_APP_LISTROWS_H

#include <cstdint>
#include <vector>

#include "app/scrolllist.h"
#include "si/classfactory.h"
#include "si/list.h"
#include "si/memzone.h"
#include "si/string.h"

// How many pixels right of the rows differ between the list's entries and
// blank ones. `read` gives what the list's window shows of a box in window
// points, row by row.
template <class Read>
int PixelsBesideRowsChangedByNames(const CScrollListRef& list, Read read)
{
    const ZuRect& b = list->RetBox();
    const ZuRect strip(b.X2() - 20, b.Y1(), b.X2(), b.Y2());
    const ZuListRef entries = list->RetItems();
    const int selected = list->RetSelected();
    const int first = list->RetFirst();
    ZuListRef blanks = ZuNew<ZuList>(Zuvi_app_zone);
    blanks->SetInsertMode(false);
    for (int i = 0; i < list->RetCount(); ++i)
        blanks->Insert(ZuObjectRef(ZuStringRef("")));
    auto show = [&](const ZuListRef& shown) {
        list->UpdateScroller(shown);
        list->Select(selected);
        const int hidden = list->RetCount() - list->RetVisibleRows();
        if (hidden > 0) {
            list->RetScroller()->SetVisibleValue(double(first) / hidden);
            list->OnScroll(ZuObjectRef(), 0);
        }
        list->Display(true);
        return read(strip);
    };
    const std::vector<std::uint32_t> named = show(entries);
    const std::vector<std::uint32_t> blank = show(blanks);
    show(entries);
    int changed = named.size() == blank.size() ? 0 : -1;
    for (std::size_t i = 0; changed >= 0 && i < named.size(); ++i)
        changed += named[i] != blank[i];
    return changed;
}

#endif
