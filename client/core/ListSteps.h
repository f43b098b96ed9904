#pragma once

#include "database/Value.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace velmar::widgets {
class TListModel;
}

namespace velmar::client {

// A long list read in steps through the gate, so a window answers while a year
// of rows comes in: read() opens the list's query on its first rows
// (TListModel::loadFirst in `open`), the rest follows in short steps on a timer
// of the window. What needs every row (printing, a total, finding a row by id)
// reads the rest first. Should the reading transaction end under the list, the
// next step calls `reread`, which the window makes read the list again on the
// row it stood on.
class TListSteps : public QObject {
public:
    TListSteps(widgets::TListModel &list, int stepRows, std::function<void()> reread, QObject *parent);

    // Stops the steps of an earlier read, then reads through the gate; true
    // when `open` ran to its end. A failed read leaves the rows that were there.
    bool read(const std::function<void()> &open);
    // Rows still to come: loading, cut off by the transaction's end, or stopped
    // by a failed step.
    bool incomplete() const;
    // Reads what is missing at once (once more from the start when the loading
    // was cut off); false when a read failed.
    bool loadRest();
    // The first row whose field equals `v`, reading on until it comes; -1 when
    // the list has none (or a read failed).
    int find(const QString &field, const db::Value &v);
    // Reads on until the list has `rows` rows or is complete; false when a read failed.
    bool loadUntil(int rows);
    // The steps stop; the list's query stays open on the rest.
    void pause();

    // Told after every read and step (a footer that shows whether its sum is final).
    std::function<void()> changed;

private:
    void step();
    bool loadMore(int rows); // rows < 0: all that is left
    void tell();

    widgets::TListModel &list_;
    int stepRows_;
    std::function<void()> reread_;
    QTimer *timer_;
    bool failed_ = false; // a step failed: the rows are not all there
};

} // namespace velmar::client
