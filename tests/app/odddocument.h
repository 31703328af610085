// Documents as a file from elsewhere could hold them: horizontal guides
// given as they are (not numbers, out of order, more than fit), colours
// left out, or the grid's colour with components out of range. The
// classes are implemented once, in guidesetup_test.cpp.
#ifndef TESTS_APP_ODDDOCUMENT_H
#define TESTS_APP_ODDDOCUMENT_H

#include <string>
#include <vector>

#include "app/colordef.h"
#include "app/docfile.h"
#include "app/document.h"
#include "app/gragroup.h"
#include "app/grarect.h"
#include "app/graport.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/storage.h"
#include "si/storagesync.h"

// A colour definition that stores the four components it is given at
// every index.
ZU_HANDLE(TOddColour, CColorDef)
class TOddColour : public CColorDef {
    ZU_CLASS(TOddColour, CColorDef)
public:
    TOddColour() {}
    double stored[4] = {0.0, 0.0, 0.0, 0.0};

protected:
    void StoreInstance(const ZuStorageRef& s) override
    {
        CDef::StoreInstance(s);
        s << ZuStorageSync::begin << int(MAX_VALUES) << ZuStorageSync::repeat;
        for (int i = 0; i < MAX_VALUES; i++)
            s << ZuStorageSync::begin << stored[0] << stored[1] << stored[2] << stored[3] << 0.0
              << ZuStorageSync::end;
        s << ZuStorageSync::end_repeat << ZuStorageSync::end;
    }
};
ZU_CLASS_END(TOddColour)

ZU_HANDLE(TOddDocument, CDocument)
class TOddDocument : public CDocument {
    ZU_CLASS(TOddDocument, CDocument)
public:
    TOddDocument() {}
    std::vector<double> guides;
    bool without_colours = false;
    // Stored in place of the grid's colour (definition 15) when valid.
    CColorDefRef grid_colour;

protected:
    void StoreInstance(const ZuStorageRef& s) override
    {
        ZuObject::StoreInstance(s);
        s << ZuStorageSync::begin << 1 << 0 << 97 << ZuStringRef("odd") << ZuStorageSync::mark;
        s << 2000.0 << 2000.0 << 210.0 << 297.0 << ZuStorageSync::mark;
        s << 10.0 << 10.0 << ZuStorageSync::mark;
        s << 23 << 24 << -1 << -1;
        s << int(guides.size()) << ZuStorageSync::repeat;
        for (double g : guides)
            s << ZuStorageSync::begin << g << ZuStorageSync::end;
        s << ZuStorageSync::end_repeat << 0 << ZuStorageSync::repeat << ZuStorageSync::end_repeat
          << ZuStorageSync::mark;
        s << 0 << 0 << 0 << ZuStorageSync::mark;
        for (int i = 0; i < PENS; ++i)
            s << GetPen(i);
        s << ZuStorageSync::mark;
        const int order[COLORS] = {0,  1,  2,  3,  4,  6,  7,  8,  9, 12,
                                   11, 13, 14, 15, 16, 17, 18, 10, 5};
        for (int slot : order) {
            if (without_colours)
                s << CColorDefRef();
            else if (slot == 15 && grid_colour.IsValid())
                s << grid_colour;
            else
                s << GetColor(slot);
        }
        s << ZuStorageSync::mark;
        for (int i = 0; i < SAMPLE_LISTS; ++i)
            s << GetSampleList(i);
        s << ZuStorageSync::mark << GetTree() << ZuStorageSync::end;
    }
};
ZU_CLASS_END(TOddDocument)

// Writes such a document to the file; false when it cannot be written.
inline bool WriteOddDocument(const std::string& path, const std::vector<double>& guides,
                             bool without_colours, const CColorDefRef& grid_colour = CColorDefRef())
{
    TOddDocumentRef doc = ZuNew<TOddDocument>(Zuvi_app_zone);
    doc->Reset();
    doc->guides = guides;
    doc->without_colours = without_colours;
    doc->grid_colour = grid_colour;
    // Such a file may not read back: it is written as another program
    // would write it, without the save's check.
    const TOddDocumentRef& self = doc;
    const bool written = WriteArchiveFile(
        ZuStringRef(path.c_str()), [&self](const ZuStorageRef& s) { s << self; }, nullptr);
    doc->grid_colour = CColorDefRef();
    doc->Delete();
    return written;
}

// A nest of `levels` groups one within the other around a rectangle
// (10, 10)-(40, 30), as another program could write it: each group's box
// the rectangle's, measured on the port. Built from the rectangle up, each
// group measured before it takes its member, so that nothing walks the
// nest; the outermost group's node, linked to nothing.
inline CTreeNodeRef MakeNest(int levels, CGraPortRef port)
{
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone);
    const DPoint corners[2] = {{10.0, 10.0}, {40.0, 30.0}};
    rect->SetPoints(corners, 2);
    rect->UpdateBoundingBox(port);
    const DRect b = rect->GetBoundingBox();
    const DPoint outer[2] = {{b.x1, b.y1}, {b.x2, b.y2}};
    CTreeNodeRef top = ZuNew<CTreeNode>(Zuvi_app_zone);
    top->SetObject(rect);
    for (int i = 0; i < levels; ++i) {
        CGraGroupRef g = ZuNew<CGraGroup>(Zuvi_app_zone);
        g->SetPoints(outer, 2);
        g->UpdateBoundingBox(port);
        CTreeNodeRef n = ZuNew<CTreeNode>(Zuvi_app_zone);
        n->SetObject(g);
        top->InsertLastChild(n);
        top = n;
    }
    return top;
}

// Writes a document of one page and one layer that holds such a nest;
// false when it cannot be written.
inline bool WriteNestDocument(const std::string& path, int levels, CGraPortRef port)
{
    const CDocumentRef doc = ZuNew<CDocument>(Zuvi_app_zone);
    doc->Reset();
    const auto hold = [](const ZuObjectRef& o, const CTreeNodeRef& parent) {
        CTreeNodeRef n = ZuNew<CTreeNode>(Zuvi_app_zone);
        n->InsertLastChild(parent);
        n->SetObject(o);
        return n;
    };
    const CTreeNodeRef layer =
        hold(NewGraObject(CGraObjectRef::RetRuntime()),
             hold(NewGraObject(CGraObjectRef::RetRuntime()), doc->GetTree()->RetRoot()));
    MakeNest(levels, port)->InsertLastChild(layer);
    const bool written = WriteArchiveFile(
        ZuStringRef(path.c_str()), [&doc](const ZuStorageRef& s) { s << doc; }, nullptr);
    doc->Delete();
    return written;
}

#endif
