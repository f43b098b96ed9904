#pragma once

#include <QString>

namespace velmar::client {

// A window that takes the codes the barcode scanner reads: the goods card while
// it is open, and the document window (catalogue or document) when it is the
// active child of the main window. The main window routes each cleaned code to
// one of them, or to the status bar when neither takes it.
class TBarCodeTarget {
public:
    virtual ~TBarCodeTarget() = default;
    virtual void GetBarCode(const QString &barCode) = 0;
};

// The goods card open now, or null. A card registers itself for the time of
// its modal run (OpenGoodsCardScope) so scanned codes reach it before any
// document window beneath it.
TBarCodeTarget *openGoodsCard();

class OpenGoodsCardScope {
public:
    explicit OpenGoodsCardScope(TBarCodeTarget *card);
    ~OpenGoodsCardScope();
    OpenGoodsCardScope(const OpenGoodsCardScope &) = delete;
    OpenGoodsCardScope &operator=(const OpenGoodsCardScope &) = delete;

private:
    TBarCodeTarget *previous_;
};

} // namespace velmar::client
