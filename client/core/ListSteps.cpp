/*
 * Brings a long list into its model in pieces: a first read through the gate, then one batch per
 * shot of a zero-interval timer, so the event loop runs between batches. The model knows whether
 * rows are still coming; failed_ adds that a read or step broke off. loadRest, loadUntil and find
 * use the same loadMore, but in a loop of their own.
 */
#include "client/core/ListSteps.h"

#include "client/core/FunctionSet.h"
#include "widgets/ListModel.h"

#include <QTimer>

namespace velmar::client {

TListSteps::TListSteps(widgets::TListModel &list, int stepRows, std::function<void()> reread, QObject *parent)
    : QObject(parent), list_(list), stepRows_(stepRows), reread_(std::move(reread)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] { step(); });
}

bool TListSteps::read(const std::function<void()> &open)
{
    timer_->stop();
    // loadFirst stops the earlier loading before it reads: should this read
    // fail, the rows left are whole only if that loading had ended.
    const bool wasIncomplete = incomplete();
    const bool ok = gateRead(open);
    // A failed read over a complete list leaves it complete. Over a list still loading, the
    // missing rows can no longer come, so it counts as failed.
    failed_ = ok ? false : wasIncomplete;
    if (ok && list_.loadingMore())
        timer_->start();
    tell();
    return ok;
}

bool TListSteps::incomplete() const
{
    return failed_ || list_.loadingMore() || list_.loadInterrupted();
}

void TListSteps::pause()
{
    timer_->stop();
}

void TListSteps::step()
{
    if (list_.loadInterrupted()) {
        reread_();
        return;
    }
    if (loadMore(stepRows_) && list_.loadingMore())
        timer_->start();
    tell();
}

bool TListSteps::loadMore(int rows)
{
    if (!list_.loadingMore())
        return true;
    if (gateRead([&] { rows < 0 ? list_.loadRest() : void(list_.loadMore(rows)); }))
        return true;
    failed_ = true;
    return false;
}

bool TListSteps::loadRest()
{
    timer_->stop();
    bool readAgain = false;
    while (incomplete()) {
        if (failed_ || list_.loadInterrupted()) {
            // The cursor is gone: once more from the start, and no more than once.
            if (readAgain)
                return false;
            readAgain = true;
            reread_();
            // The reread may have come back through read() and started the timer again; this loop
            // does the loading itself.
            timer_->stop();
        } else if (!loadMore(-1)) {
            tell();
            return false;
        }
    }
    tell();
    return true;
}

bool TListSteps::loadUntil(int rows)
{
    while (list_.rowCount() < rows && list_.loadingMore())
        if (!loadMore(stepRows_))
            return false;
    tell();
    return true;
}

int TListSteps::find(const QString &field, const db::Value &v)
{
    for (int from = 0;;) {
        const int row = list_.find(field, v, from);
        if (row >= 0 || !list_.loadingMore())
            return row;
        // Rows already searched are not searched again: after 200 rows without a match the next
        // search begins at row 200.
        from = list_.rowCount();
        const bool ok = loadMore(stepRows_);
        tell();
        if (!ok)
            return -1;
    }
}

void TListSteps::tell()
{
    if (changed)
        changed();
}

} // namespace velmar::client
