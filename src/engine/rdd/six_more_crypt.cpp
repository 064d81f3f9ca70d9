// Encrypted tables and strings: SX_ENCRYPT / SX_DECRYPT, SX_SETPASS (the
// key of the current table, or the password for the next open) and
// SX_DBFENCRYPT / SX_DBFDECRYPT (every record in place). Here too the
// DbfTable members that keep records encrypted on disk: header byte 15 says
// the table is encrypted, bytes 16..19 hold a check of its key so that a
// wrong password is turned down instead of reading garbage.
#include "six_more_crypt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "six_more_hooks.h"
#include "workarea.h"

namespace xb::rdd {

// ---- the cipher -------------------------------------------------------------

std::string RecordCipher::keyOf(std::string_view password) {
  if (password.empty()) return "";
  std::string k(password.substr(0, 8));
  k.resize(8, '\0');
  return k;
}

std::shared_ptr<const RecordCipher> RecordCipher::forKey(const std::string& key8) {
  static std::vector<std::shared_ptr<const RecordCipher>> recent;
  for (auto& c : recent)
    if (c->key() == key8) return c;
  auto c = std::make_shared<const RecordCipher>(key8);
  if (recent.size() >= 8) recent.erase(recent.begin());
  recent.push_back(c);
  return c;
}

RecordCipher::RecordCipher(const std::string& key8) : key_(key8) { rtl::initKey(bf_, key8); }

void RecordCipher::apply(uint32_t nonce, char* p, size_t n) const {
  for (uint32_t block = 0; n; ++block) {
    uint32_t l = nonce, r = block;
    rtl::encryptBlock(bf_, l, r);
    unsigned char ks[8];
    for (int i = 0; i < 4; ++i) {
      ks[i] = (unsigned char)(l >> (8 * i));
      ks[4 + i] = (unsigned char)(r >> (8 * i));
    }
    size_t k = n < 8 ? n : 8;
    for (size_t i = 0; i < k; ++i) p[i] ^= (char)ks[i];
    p += k;
    n -= k;
  }
}

uint32_t RecordCipher::check() const {
  uint32_t l = 0x53495843u, r = 0x4B455921u;   // a fixed block, encrypted
  rtl::encryptBlock(bf_, l, r);
  uint32_t c = l ^ r;
  return c ? c : 1;
}

// ---- encrypted records ---------------------------------------------------------

namespace {
constexpr off_t kCryptFlagPos = 15, kKeyCheckPos = 16;

uint32_t storedCheck(int fd) {
  unsigned char b[4] = {0, 0, 0, 0};
  if (pread(fd, b, 4, kKeyCheckPos) != 4) return 0;
  return b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
}
}  // namespace

void DbfTable::cryptRecord(uint32_t n, char* rec) const {
  if (encrypted_ && cipher_ && hdr_.recordLen > 1) cipher_->apply(n, rec + 1, hdr_.recordLen - 1u);
}

std::string DbfTable::fileForm(uint32_t n, const std::string& rec) const {
  std::string out = rec;
  cryptRecord(n, out.data());
  return out;
}

std::string DbfTable::key() const { return cipher_ ? cipher_->key() : std::string(); }

bool DbfTable::writeCryptHeader() {
  uint32_t c = encrypted_ && cipher_ ? cipher_->check() : 0;
  char b[5] = {(char)(encrypted_ ? 1 : 0), (char)c, (char)(c >> 8), (char)(c >> 16), (char)(c >> 24)};
  return writeBytes(b, 5, kCryptFlagPos);
}

bool DbfTable::setKey(const std::string& password) {
  if (fd_ < 0 || hasMemo()) return false;
  std::string k = RecordCipher::keyOf(password);
  auto c = k.empty() ? nullptr : RecordCipher::forKey(k);
  if (c && encrypted_) {
    uint32_t stored = storedCheck(fd_);
    if (stored && stored != c->check()) return false;
  }
  // A change not yet written goes out under the old key.
  flush();
  cipher_ = std::move(c);
  if (!phantom_) reread();
  return true;
}

bool DbfTable::recryptAll(const RecordCipher* from, const RecordCipher* to) {
  size_t rl = hdr_.recordLen;
  std::string rec(rl, ' ');
  cacheCount_ = 0;
  for (uint32_t n = 1; n <= hdr_.recCount; ++n) {
    off_t at = (off_t)hdr_.headerLen + (off_t)(n - 1) * rl;
    if (pread(fd_, rec.data(), rl, at) != (ssize_t)rl) return lastErrno_ = EIO, false;
    if (from) from->apply(n, rec.data() + 1, rl - 1);
    if (to) to->apply(n, rec.data() + 1, rl - 1);
    if (!writeBytes(rec.data(), rl, at)) return false;
  }
  return true;
}

bool DbfTable::encryptTable(const std::string& password) {
  if (fd_ < 0 || shared_ || readOnly_ || hasMemo()) return false;
  if (encrypted_) return true;
  std::string k = password.empty() ? key() : RecordCipher::keyOf(password);
  if (k.empty() || !flush()) return false;
  auto c = RecordCipher::forKey(k);
  if (!recryptAll(nullptr, c.get())) return false;
  encrypted_ = true;
  cipher_ = c;
  bool ok = writeCryptHeader();
  reread();
  return ok;
}

bool DbfTable::decryptTable(const std::string& password) {
  if (!encrypted_) return fd_ >= 0;
  if (shared_ || readOnly_) return false;
  if (!password.empty() && !setKey(password)) return false;
  if (!cipher_ || !flush() || !recryptAll(cipher_.get(), nullptr)) return false;
  encrypted_ = false;
  cipher_.reset();
  bool ok = writeCryptHeader();
  reread();
  return ok;
}

// ---- script functions -------------------------------------------------------------

namespace {

std::map<std::string, std::string>& pendingPasswords() {
  static std::map<std::string, std::string> m;
  return m;
}

// The key of an optional password argument, else the current table's.
std::string keyFrom(const Value& pass) {
  if (pass.isString() && !pass.str().empty()) return RecordCipher::keyOf(pass.str());
  WorkArea* a = areaAt();
  return a ? a->table.key() : std::string();
}

// SX_ENCRYPT( cData [, cPassword] ) / SX_DECRYPT: the data itself when it is
// not a text or there is no key.
void fnCrypt(Ctx& c) {
  if (c.argc() < 1) return;
  const Value& data = c.arg(1);
  std::string k;
  if (!data.isString() || data.str().empty() || (k = keyFrom(c.arg(2))).empty()) return c.ret(data);
  std::string out = data.str();
  RecordCipher::forKey(k)->apply(RecordCipher::kStringNonce, out.data(), out.size());
  c.ret(Value::string(std::move(out)));
}

// SX_SETPASS( cPassword ): the current table's key. SX_SETPASS( cPassword,
// nMode [, cDriver] ): the password for the next table that opens.
void fnSetPass(Ctx& c) {
  c.ret(Value::logical(false));
  if (!c.arg(1).isString()) return;
  if (c.argc() == 1) {
    WorkArea* a = areaAt();
    c.ret(Value::logical(a && a->table.setKey(c.arg(1).str())));
    return;
  }
  if (c.argc() > 4 || !c.arg(2).isNumber() || (c.argc() >= 3 && !c.arg(3).isString())) return;
  std::string rdd = c.argc() >= 3 ? upperText(trimmedText(c.arg(3).str())) : defaultRdd();
  if (!knownRdd(rdd)) return;
  pendingPasswords()[rdd] = c.arg(1).str();
  c.ret(Value::logical(true));
}

std::string passArg(const Ctx& c) { return c.arg(1).isString() ? c.arg(1).str() : std::string(); }

// SX_DBFENCRYPT( [cPassword] ): whether the table is encrypted afterwards.
void fnDbfEncrypt(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) return c.ret(Value::logical(false));
  a->table.encryptTable(passArg(c));
  c.ret(Value::logical(a->table.encrypted()));
}

// SX_DBFDECRYPT( [cPassword] ): whether the table is plain afterwards.
void fnDbfDecrypt(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) return c.ret(Value::logical(false));
  a->table.decryptTable(passArg(c));
  c.ret(Value::logical(!a->table.encrypted()));
}

const FuncDef kSixCryptFunctions[] = {
    {"SX_ENCRYPT", fnCrypt},         {"SX_DECRYPT", fnCrypt},         {"SX_SETPASS", fnSetPass},
    {"SX_DBFENCRYPT", fnDbfEncrypt}, {"SX_DBFDECRYPT", fnDbfDecrypt},
};

}  // namespace

std::string takePendingPassword(const std::string& rdd) {
  auto& m = pendingPasswords();
  auto it = m.find(rdd);
  if (it == m.end()) return "";
  std::string p = it->second;
  m.erase(it);
  return p;
}

XB_REGISTER("rdd", kSixCryptFunctions);

}  // namespace xb::rdd
