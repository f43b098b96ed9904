/*
 * Tests the steps of an update, from reading the versions list and picking an entry to verifying
 * an installer's signature, and also the building of FTP addresses. The signature cases use key
 * pairs made on the spot.
 */
#include "TestKeys.h"
#include "ziduvodev/Transfer.h"
#include "ziduvodev/Update.h"

#include <gtest/gtest.h>

using namespace velmar::ziduvodev;

TEST(VersionsFile, FirstMatchingEntryAndMissingElements)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Versions>
  <Old><Current>1.9.0</Current><New>2.0.0</New><ServerPath>http://h/a.exe</ServerPath><Comment>a</Comment></Old>
  <First><Current>2.0.7</Current><New>2.1.0</New><ServerPath> http://h/b.exe </ServerPath><Extra>x</Extra></First>
  <Second><Current>2.0.7</Current><New>2.2.0</New><ServerPath>http://h/c.exe</ServerPath><Comment>c</Comment></Second>
  <Bare/>
  <Prefix><Current>2.0.70</Current><New>9</New></Prefix>
</Versions>)";
    const TVersionsFile file = parseVersions(xml);
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    // ASSERT stops the test here, because entries[3] below needs the elements to exist.
    ASSERT_EQ(file.entries.size(), 5u);
    EXPECT_EQ(file.entries[3].Current, "");

    // First and Second both match 2.0.7; file order decides, not the higher New.
    const auto update = findUpdate(file.entries, "2.0.7");
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->New, "2.1.0");
    EXPECT_EQ(update->ServerPath, "http://h/b.exe");
    EXPECT_EQ(update->Comment, ""); // missing element reads as empty

    EXPECT_FALSE(findUpdate(file.entries, "2.0").has_value()); // text comparison, no ordering
    EXPECT_FALSE(findUpdate(file.entries, "3.0.0").has_value());
    EXPECT_EQ(findUpdate(file.entries, "2.0.70")->ServerPath, "");
}

TEST(VersionsFile, BrokenFilesAreErrors)
{
    // In the second-root case a whole entry has been read before the error appears, and the list
    // must still come back empty.
    const QByteArray cases[] = {
        "",
        "<Versions><A><Current>2.0.7</Current></A>",                 // cut short
        "<Versions><A><Current>2.0.7</Current></A></Versions><x/>", // second root
        "not xml at all",
        "<Versions><A><Current>2.0.7</Curent></A></Versions>",
    };
    for (const QByteArray &xml : cases) {
        const TVersionsFile file = parseVersions(xml);
        EXPECT_FALSE(file.error.isEmpty()) << xml.constData();
        EXPECT_TRUE(file.entries.empty()) << xml.constData();
    }
}

TEST(Signature, OnlyTheKeysSignatureOfTheseBytesPasses)
{
    TestSigningKey key, other;
    const QByteArray data = "#!/bin/sh\necho installer\n";
    const QByteArray signature = key.sign(data);
    EXPECT_TRUE(signatureValid(data, signature, key.publicKey()));
    QByteArray tampered = data;
    // Writing through operator[] detaches the copy, so data keeps its original bytes for the later
    // checks.
    tampered[3] = 'X';
    EXPECT_FALSE(signatureValid(tampered, signature, key.publicKey()));
    EXPECT_FALSE(signatureValid(data, signature, other.publicKey()));
    EXPECT_FALSE(signatureValid(data, other.sign(data), key.publicKey()));
    // One byte short of the 64 an Ed25519 signature has.
    EXPECT_FALSE(signatureValid(data, signature.left(63), key.publicKey()));
    EXPECT_FALSE(signatureValid(data, QByteArray(), key.publicKey()));
    EXPECT_FALSE(signatureValid(data, signature, QByteArray()));
    // The length of a raw Ed25519 public key.
    EXPECT_EQ(builtInUpdateKey().size(), 32);
}

TEST(Transfer, FtpAddressStartsAtTheServersRoot)
{
    EXPECT_EQ(ftpUrl("shop.example", "www", "price.htm"), "ftp://shop.example:21/%2Fwww/price.htm");
    EXPECT_EQ(ftpUrl("shop.example", "", "price.htm"), "ftp://shop.example:21/%2F/price.htm");
    EXPECT_EQ(ftpUrl(" 127.0.0.1:2121 ", "http/site", "price.htm"), "ftp://127.0.0.1:2121/%2Fhttp/site/price.htm");
    EXPECT_EQ(ftpUrl("h", "my dir", "price.htm"), "ftp://h:21/%2Fmy%20dir/price.htm");
    EXPECT_EQ(ftpUrl("FTP://shop.example/", "www", "price.htm"), "ftp://shop.example:21/%2Fwww/price.htm");
}
