// Base64 encoder (RFC 4648 alphabet, "=" padding) writing lines of 72 characters to an output
// stream chosen beforehand. Used to embed PNG images in SVG documents.
#pragma once

#include <cstddef>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// Makes the stream current and empties the line buffer.
bool SetBase64Output(std::ostream* stream);
bool SetBase64Output(std::fstream* stream);
std::ostream* GetBase64Output();

// Results of the encoders.
enum Base64Result {
  kBase64Ok = 0,
  kBase64CannotOpen = 1,   // the file cannot be opened; nothing written
  kBase64ReadError = 2,    // reading the file failed part way; the data written is incomplete
  kBase64NoOutput = 3,     // no output stream has been set; nothing written
};

int Base64EncodeFile(const char* path);
int Base64EncodeBuffer(const unsigned char* data, size_t size);
int Base64EncodeBuffer(const std::vector<unsigned char>& bytes);
int Base64EncodeBuffer(const std::string& text);
// Adds one output character; a full line of 72 is written before the 73rd is added.
void Base64PutChar(char c);
// The next byte above 32 of the open file, or -1 at its end.
int Base64NextVisibleByte();
