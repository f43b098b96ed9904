/*
 * Generates a fresh key pair per object and gives tests the raw public key and detached
 * signatures, so no private key needs to be stored.
 */
#pragma once

#include <QByteArray>
#include <openssl/evp.h>

// A throw-away Ed25519 key pair for signing test installers.
class TestSigningKey {
public:
    TestSigningKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key_);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestSigningKey() { EVP_PKEY_free(key_); }
    // The object owns key_; a copy would free it twice.
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so no digest is named and the data goes through in one call.
        EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(md, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(md);
        return signature;
    }

private:
    // Must start null: keygen then allocates the key itself.
    EVP_PKEY *key_ = nullptr;
};
