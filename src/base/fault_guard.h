// The fault guard at thread entries and around a scene's step: a fault thrown inside ends in the
// normal close of the program (trace line, WM_CLOSE to the main window), never in std::terminate.
#pragma once
#include <cxxabi.h>
#include <exception>
#include <string>
#include "platform/core/threads.h"

// Writes "<where>: <text>" to the trace log and posts WM_CLOSE to the main window.
void ReportFault(const char* szWhere, const char* szText);

// Runs body(); true when it returned, false when it threw a fault (which is then reported).
// A thread's end (plat::ThreadEnded) and a forced unwind pass through to the thread's entry.
template <class F>
bool RunGuarded(const char* szWhere, F&& body) {
  try {
    body();
    return true;
  } catch (const plat::ThreadEnded&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const char* szText) {
    ReportFault(szWhere, szText ? szText : "");
  } catch (const std::string& strText) {
    ReportFault(szWhere, strText.c_str());
  } catch (const std::exception& e) {  // std::out_of_range of an empty checked array among them
    ReportFault(szWhere, e.what());
  } catch (...) {
    ReportFault(szWhere, "unknown exception");
  }
  return false;
}
