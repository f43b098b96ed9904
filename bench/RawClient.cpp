/*
 * Reads rows and runs a procedure straight on the Firebird client interfaces, decoding message
 * buffers by hand. The constructor attaches and starts one read-only transaction, which both work
 * methods share until the destructor commits it and detaches. Each work method prepares its
 * statement, looks up the buffer offsets once, then copies values out of a buffer that is reused
 * for every row or call. Column types and order are fixed in the code, so the SQL passed in has to
 * match them.
 */
#include "bench/RawClient.h"

#include <firebird/Interface.h>

#include <QStringDecoder>

#include <cstring>
#include <stdexcept>

namespace velmar::bench {

using namespace Firebird;

// Members initialise in the order declared, and later ones use earlier ones: master supplies the
// status object that the wrapper holds. ThrowStatusWrapper turns an error status into an
// FbException, which is why the calls below check no error codes.
struct RawClient::Impl {
    IMaster *master = fb_get_master_interface();
    IStatus *statusObject = master->getStatus();
    ThrowStatusWrapper status{statusObject};
    IProvider *provider = master->getDispatcher();
    IAttachment *att = nullptr;
    ITransaction *tra = nullptr;
    // Has to agree with the WIN1251 connection charset set in the constructor, or non-ASCII names
    // decode wrongly.
    QStringDecoder decoder{"windows-1251"};

    // Copies bytes instead of casting the pointer, so neither alignment nor aliasing rules matter.
    template <typename T> static T get(const unsigned char *p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // A VARCHAR arrives as a two-byte length followed by that many bytes, with no terminator:
    // length 5 means the text is in bytes 2 to 6.
    QString text(const unsigned char *p)
    {
        const auto n = get<ISC_USHORT>(p);
        return decoder.decode(QByteArrayView(reinterpret_cast<const char *>(p + 2), n));
    }
};

RawClient::RawClient(const QString &databaseName, const QString &user, const QString &password)
    : d(std::make_unique<Impl>())
{
    try {
        IXpbBuilder *dpb =
            d->master->getUtilInterface()->getXpbBuilder(&d->status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&d->status, isc_dpb_user_name, user.toUtf8().constData());
        dpb->insertString(&d->status, isc_dpb_password, password.toUtf8().constData());
        dpb->insertString(&d->status, isc_dpb_lc_ctype, "WIN1251");
        d->att = d->provider->attachDatabase(&d->status, databaseName.toUtf8().constData(),
                                             dpb->getBufferLength(&d->status), dpb->getBuffer(&d->status));
        // The builder owns the parameter buffer, so it is disposed of after the attach has read
        // it.
        dpb->dispose();
        // Read-only, and seeing the latest committed row versions without waiting on locks.
        // Procedures run through this client therefore cannot write to ordinary tables.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait, isc_tpb_read};
        d->tra = d->att->startTransaction(&d->status, sizeof tpb, tpb);
    } catch (const FbException &e) {
        // Turns the status into plain text, so callers need to know nothing of Firebird's
        // exception type.
        char buf[2048];
        d->master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        throw std::runtime_error(buf);
    }
}

RawClient::~RawClient()
{
    // The transaction ends before its attachment goes. Errors are swallowed because a destructor
    // must not throw, and the provider and status object are still released afterwards.
    try {
        if (d->tra)
            d->tra->commit(&d->status);
        if (d->att)
            d->att->detach(&d->status);
    } catch (const FbException &) {
    }
    d->provider->release();
    d->statusObject->dispose();
}

std::vector<RawRow> RawClient::fetchAll(const char *sql)
{
    std::vector<RawRow> rows;
    // Length 0 means the SQL ends at its NUL, and 3 is the SQL dialect. Prefetching the metadata
    // saves asking the server for it separately.
    IStatement *stmt = d->att->prepare(&d->status, d->tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *out = stmt->getOutputMetadata(&d->status);
    std::vector<unsigned char> buf(out->getMessageLength(&d->status));
    // The statement must return five columns in RawRow's order: a 32-bit integer, a varchar, two
    // 64-bit numerics and a date.
    unsigned off[5], nul[5];
    for (unsigned i = 0; i < 5; ++i) {
        off[i] = out->getOffset(&d->status, i);
        nul[i] = out->getNullOffset(&d->status, i);
    }
    IResultSet *rs = stmt->openCursor(&d->status, d->tra, nullptr, nullptr, out, 0);
    const unsigned char *b = buf.data();
    // Every fetch overwrites the same buffer, so the row must own its values before the next one.
    // The loop ends at the end of the data; an error throws.
    while (rs->fetchNext(&d->status, buf.data()) == IStatus::RESULT_OK) {
        RawRow r;
        // A nonzero indicator means NULL, and the field then keeps its default, so NULL and zero
        // look alike in a RawRow.
        if (!Impl::get<ISC_SHORT>(b + nul[0]))
            r.id = Impl::get<ISC_LONG>(b + off[0]);
        if (!Impl::get<ISC_SHORT>(b + nul[1]))
            r.name = d->text(b + off[1]);
        // The scaled integer is kept as it comes: 1.2345 in a NUMERIC(15,4) is 12345.
        if (!Impl::get<ISC_SHORT>(b + nul[2]))
            r.price = Impl::get<ISC_INT64>(b + off[2]);
        if (!Impl::get<ISC_SHORT>(b + nul[3]))
            r.qty = Impl::get<ISC_INT64>(b + off[3]);
        if (!Impl::get<ISC_SHORT>(b + nul[4]))
            r.date = Impl::get<ISC_DATE>(b + off[4]);
        rows.push_back(std::move(r));
    }
    rs->close(&d->status);
    out->release();
    stmt->free(&d->status);
    return rows;
}

std::int64_t RawClient::callProcedure(const char *sql, int calls)
{
    // Prepared once for all calls, so the loop measures executions.
    IStatement *stmt = d->att->prepare(&d->status, d->tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *in = stmt->getInputMetadata(&d->status);
    IMessageMetadata *out = stmt->getOutputMetadata(&d->status);
    std::vector<unsigned char> inBuf(in->getMessageLength(&d->status)),
        outBuf(out->getMessageLength(&d->status));
    const unsigned inOff = in->getOffset(&d->status, 0), inNull = in->getNullOffset(&d->status, 0);
    unsigned off[3];
    for (unsigned i = 0; i < 3; ++i)
        off[i] = out->getOffset(&d->status, i);
    std::int64_t checksum = 0;
    for (int i = 1; i <= calls; ++i) {
        const ISC_LONG id = i;
        // An indicator of 0 marks the input as present.
        const ISC_SHORT notNull = 0;
        std::memcpy(inBuf.data() + inOff, &id, sizeof id);
        std::memcpy(inBuf.data() + inNull, &notNull, sizeof notNull);
        stmt->execute(&d->status, d->tra, in, inBuf.data(), out, outBuf.data());
        RawProcResult r;
        r.id = Impl::get<ISC_LONG>(outBuf.data() + off[0]);
        r.name = d->text(outBuf.data() + off[1]);
        r.price = Impl::get<ISC_INT64>(outBuf.data() + off[2]);
        // Using every output keeps the decoding from being optimised away; with zero calls the sum
        // stays 0.
        checksum += r.id + r.price + r.name.size();
    }
    in->release();
    out->release();
    stmt->free(&d->status);
    return checksum;
}

} // namespace velmar::bench
