// What the dialog tests share: a connected database in a temporary data folder, a scripted
// message sink, the local finance service, and the commands of the portfolio window.
#pragma once

#include "data/database_fixture.h"
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "testutil/modal.h"
#include "ui/dialogs/holding_commands.h"

#include <QTest>
#include <QWidget>

#include <memory>

struct EditorFixture {
    EditorFixture()
        : commands(d.db, d.conn, sink, service.settings(), &window)
    {
        folio = d.addPortfolio("P");
        d.clearRecords();
    }

    std::unique_ptr<BVHoldingItem> stored(int32_t id)
    {
        std::unique_ptr<BVHoldingItem> h;
        d.db.getHolding(d.conn, id, h);
        return h;
    }
    BVStockHoldingItem* storedPosition(int32_t id)
    {
        held = stored(id);
        return held && held->kind() == BVHoldingItem::Stock ? static_cast<BVStockHoldingItem*>(held.get())
                                                            : nullptr;
    }
    int holdingCount(bool sold)
    {
        BVHoldingItemList list;
        d.db.getHoldings(d.conn, folio, !sold, sold, list);
        return list.count();
    }

    ConnectedDatabase d;
    ScriptedMessageSink sink;
    LocalFinanceService service;
    QWidget window;
    HoldingCommands commands;
    int32_t folio = 0;
    std::unique_ptr<BVHoldingItem> held;
};

// Shows `w` and waits until it is the active window, so focus moves are real.
inline bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}
