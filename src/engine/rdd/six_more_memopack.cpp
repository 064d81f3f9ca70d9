// SX_MEMOPACK( [nBlockSize], [bProgress], [nStep] ): rewrites the memo file
// of the current table with only the memos that its records still point
// to. The live memos are first copied into a new file beside the old one;
// that file then replaces the old one, and the records get their new block
// numbers. The table must be open exclusive and writable.
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include <vector>

#include "workarea.h"

namespace xb::rdd {

namespace {

uint32_t memoBlockOf(const FieldDesc& f, const char* p) {
  if (f.len == 4) {
    auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | ((uint32_t)u[3] << 24);
  }
  return (uint32_t)parseNumber(std::string_view(p, f.len));
}

bool setMemoBlock(const FieldDesc& f, char* p, uint32_t block) {
  if (f.len == 4) {
    for (int k = 0; k < 4; ++k) p[k] = (char)((block >> (8 * k)) & 0xFF);
    return true;
  }
  std::string num = block ? std::to_string(block) : "";
  if (num.size() > f.len) return false;
  std::string cell(f.len - num.size(), ' ');
  cell += num;
  std::copy(cell.begin(), cell.end(), p);
  return true;
}

}  // namespace

bool DbfTable::packMemo(const std::function<bool(uint32_t)>& progress) {
  if (fd_ < 0 || readOnly_ || !memo_.isOpen() || !flush()) return false;
  if (!fire(TableEvent::PreMemoPack)) return false;
  std::vector<int> memoFields;
  for (size_t i = 0; i < hdr_.fields.size(); ++i)
    if (hdr_.fields[i].type == 'M') memoFields.push_back((int)i);
  MemoKind kind = memo_.kind();
  std::string path = memoPath(), tmp = path + ".pack";
  if (!MemoFile::create(tmp, kind)) return lastErrno_ = errno, false;
  MemoFile fresh;
  if (!fresh.open(tmp, kind, false)) {
    lastErrno_ = errno;
    ::unlink(tmp.c_str());
    return false;
  }
  size_t rl = hdr_.recordLen;
  std::string rec(rl, ' ');
  std::vector<uint32_t> blocks;   // the new block of each record's memo fields
  blocks.reserve((size_t)hdr_.recCount * memoFields.size());
  bool ok = true;
  for (uint32_t n = 1; ok && n <= hdr_.recCount; ++n) {
    ok = readRecord(n, rec.data());
    for (int i : memoFields) {
      if (!ok) break;
      const FieldDesc& f = hdr_.fields[i];
      std::string text = memo_.read(memoBlockOf(f, rec.data() + f.offset));
      uint32_t block = 0;
      if (!text.empty()) ok = fresh.write(block, text, false);
      blocks.push_back(block);
    }
    if (ok && progress) ok = progress(n) && fd_ >= 0;   // the block may close the table
  }
  if (ok) fresh.sync();
  fresh.close();
  if (!ok) {
    if (lastErrno_ == 0) lastErrno_ = errno;
    ::unlink(tmp.c_str());
    return false;
  }
  memo_.close();
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    lastErrno_ = errno;
    ::unlink(tmp.c_str());
    memo_.open(path, kind, false);
    return false;
  }
  if (!memo_.open(path, kind, false)) return lastErrno_ = errno, false;
  cacheCount_ = 0;
  size_t k = 0;
  for (uint32_t n = 1; ok && n <= hdr_.recCount; ++n) {
    off_t at = (off_t)hdr_.headerLen + (off_t)(n - 1) * rl;
    ok = pread(fd_, rec.data(), rl, at) == (ssize_t)rl;
    for (int i : memoFields)
      if (ok) ok = setMemoBlock(hdr_.fields[i], rec.data() + hdr_.fields[i].offset, blocks[k++]);
    if (ok) ok = writeBytes(rec.data(), rl, at);
  }
  reread();
  fire(TableEvent::PostMemoPack);
  return ok;
}

namespace {

void fnMemoPack(Ctx& c) {
  c.ret(Value::logical(false));
  WorkArea* a = areaAt();
  if (!a || a->table.shared() || a->table.readOnly() || !a->table.hasMemo()) return;
  const Value block = c.arg(2);
  int64_t step = c.arg(3).isNumber() && c.arg(3).asInt() > 0 ? c.arg(3).asInt() : 1;
  auto progress = [&](uint32_t n) {
    if (block.isBlock() && n % step == 0) evalBlock(block);
    return !requestPending();
  };
  WalkGuard guard;
  bool ok = a->table.packMemo(progress);
  if (!a->closed && areaAt() == a) a->table.reread();
  c.ret(Value::logical(ok));
}

const FuncDef kSixMemoPackFunctions[] = {
    {"SX_MEMOPACK", fnMemoPack},
};

}  // namespace

XB_REGISTER("rdd", kSixMemoPackFunctions);

}  // namespace xb::rdd
