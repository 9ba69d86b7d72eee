/*
 * Turns bytes into Base64 text, three bytes to four characters, gathered in a line buffer that
 * goes to the chosen stream whenever it is full and once more at the end. The stream, line buffer,
 * alphabet table and file reader are shared by all the functions here, so only one encoding can
 * run at a time. SetBase64Output must come first, since it also fills the table.
 */
#include "common/Base64.h"

#include <cstdio>

namespace {

char Table[64];
std::ostream* Output = nullptr;
std::string Line;

// The file reader: blocks of up to 256 bytes.
std::FILE* File = nullptr;
unsigned char Block[256];
size_t BlockSize = 0;
size_t BlockPos = 256;
bool EndOfInput = false;
bool ReadFailed = false;

constexpr size_t kLineLength = 72;

void FillTable() {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) Table[i] = alphabet[i];
}

// The next byte of the file, or -1 at its end (or after a read error, which is remembered).
int NextByte() {
  // A fresh file starts with a block size of 0, so the first call always lands here and reads.
  if (BlockPos >= BlockSize) {
    if (EndOfInput || !File) return -1;
    size_t n = std::fread(Block, 1, sizeof(Block), File);
    if (n == 0) {
      EndOfInput = true;
      if (std::ferror(File)) ReadFailed = true;
      return -1;
    }
    BlockSize = n;
    BlockPos = 0;
  }
  return Block[BlockPos++];
}

void EncodeGroup(const unsigned char* in, size_t n) {
  // Missing bytes count as zero bits and their characters become "=". The single byte 0x4D gives
  // indexes 19 and 16, so "TQ==".
  unsigned b0 = in[0], b1 = n > 1 ? in[1] : 0, b2 = n > 2 ? in[2] : 0;
  Base64PutChar(Table[b0 >> 2]);
  Base64PutChar(Table[((b0 & 0x03) << 4) | (b1 >> 4)]);
  Base64PutChar(n > 1 ? Table[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
  Base64PutChar(n > 2 ? Table[b2 & 0x3F] : '=');
}

void FinishLine() {
  // Empty input leaves the buffer empty, and then no blank line is written.
  if (!Line.empty() && Output) {
    *Output << Line << std::endl;
  }
  Line.clear();
}

}  // namespace

bool SetBase64Output(std::ostream* stream) {
  FillTable();
  Output = stream;
  Line.clear();
  return true;
}

bool SetBase64Output(std::fstream* stream) { return SetBase64Output(static_cast<std::ostream*>(stream)); }

std::ostream* GetBase64Output() { return Output; }

void Base64PutChar(char c) {
  // The full line waits for the next character, so 54 bytes, exactly 72 characters, give one line,
  // written by FinishLine.
  if (Line.size() >= kLineLength) {
    if (Output) *Output << Line << std::endl;
    Line.clear();
  }
  Line += c;
}

int Base64EncodeFile(const char* path) {
  if (!Output) return kBase64NoOutput;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return kBase64CannotOpen;
  Line.clear();
  File = f;
  BlockSize = 0;
  BlockPos = 256;
  EndOfInput = false;
  ReadFailed = false;
  unsigned char group[3];
  size_t n = 0;
  int c;
  while ((c = NextByte()) >= 0) {
    group[n++] = static_cast<unsigned char>(c);
    if (n == 3) {
      EncodeGroup(group, 3);
      n = 0;
    }
  }
  // After a read error the one or two leftover bytes are dropped, because padding them would make
  // the cut-off data look properly ended.
  if (n > 0 && !ReadFailed) EncodeGroup(group, n);
  std::fclose(f);
  File = nullptr;
  FinishLine();
  return ReadFailed ? kBase64ReadError : kBase64Ok;
}

int Base64EncodeBuffer(const unsigned char* data, size_t size) {
  if (!Output) return kBase64NoOutput;
  Line.clear();
  size_t i = 0;
  // Only the last group may be short, so padding can appear only at the very end.
  for (; i + 3 <= size; i += 3) EncodeGroup(data + i, 3);
  if (i < size) EncodeGroup(data + i, size - i);
  FinishLine();
  return kBase64Ok;
}

int Base64EncodeBuffer(const std::vector<unsigned char>& bytes) { return Base64EncodeBuffer(bytes.data(), bytes.size()); }

int Base64EncodeBuffer(const std::string& text) {
  return Base64EncodeBuffer(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

int Base64NextVisibleByte() {
  int c;
  do {
    c = NextByte();
  } while (c >= 0 && c <= 32);
  return c;
}
