// qm-inspect's media files, read through the player's own readers:
//   midi FILE  the merged track's events as JSON lines {"tick": absolute tick, "bytes": the event's
//              bytes as stored, in hex}, in merged order, then {"division": ticks per quarter note}
//   wave FILE  {"format", "channels", "rate", "bits", "frames", "sha256" of the sample data}
#pragma once
#include <string>

// The output for a file (a program path): true, or false with the reason in strError (UTF-8).
bool DescribeMidi(const char* szPath, std::string& strOut, std::string& strError);
bool DescribeWave(const char* szPath, std::string& strOut, std::string& strError);

// Why a path given on the command line is no file to read: "is a folder", "is not a regular file"
// (a named pipe, a device), or empty for a regular file or a path that does not exist.
std::string NonFileRefusal(const char* szOsPath);

// The subcommand ("midi" or "wave") on a path given on the command line: the exit code (0 printed,
// 1 refused).
int InspectMedia(const std::string& strCommand, const char* szOsPath);
