#pragma once

// The numbers the Store database keeps for kinds of things.
namespace velmar::store {

// Document types (TDOCUMTITLES.FTYPE, VIN_TYPE of a new document).
enum DocTypeCode : int {
    kSupply = 0,
    kSale = 1,
    kReturn = 2,
    kRevaluation = 3,
    kWriteOff = 4,
    kPack = 5,
    kSample = 6
};

// Document states; -1 is a document not yet created.
enum DocStateCode : int { kStateNew = -1, kStateSaved = 0, kStateDeleted = 1, kStateExecuted = 2 };

// What PDOCUMTITLES_EDITTITLE changes (VIN_ACT). Erasing takes only a document
// nobody has used: saved, without positions, payments, counterparty or comment.
enum TitleActionCode : int {
    kTitlePerson = 0,
    kTitleComment = 1,
    kTitleDate = 2,
    kTitleState = 3,
    kTitleSettlement = 4,
    kTitleEraseUnused = 5
};

// Settlement types of a document; -1 none.
enum SettlementCode : int { kNoSettlement = -1, kCash = 0, kCard = 1, kNonCash = 2, kCredit = 3, kDebt = 4 };

// Payment types; money in is positive, money out negative.
enum PaymentTypeCode : int { kPayCash = 0, kPayCard = 1, kPayTransfer = 2 };

// Counterparty groups (TPERSON.FGROUP, VIN_GROUP).
enum PersonGroupCode : int { kMyOrg = 0, kSuppliers = 1, kBuyers = 2 };

// Catalogue item kinds (VTYPE) and states (VSTATE).
enum GoodsTypeCode : int { kGoods = 0, kPackItem = 1, kService = 2, kTemplate = 3 };
enum GoodsStateCode : int { kGoodsActive = 0, kGoodsDeleted = 1 };

// Counterparty deletion mark (VTYPE of a counterparty row).
enum PersonMarkCode : int { kPersonActive = 0, kPersonDeleted = 1 };

} // namespace velmar::store
