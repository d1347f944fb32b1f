// An interface that another target installs, and its defaults until it does.
//
// This is the one way a target calls into a target above it: the lower target declares the
// interface, with virtual functions that do what it does alone, and one cInstalled of it; the game
// target installs its implementation at start-up (tests install their own). The same holder serves
// the outputs that the game installs into a lower target's caller (the frame output, the file
// requests) so that tests can record them.
#pragma once
#include <atomic>

template <class TInterface>
class cInstalled {
 public:
  cInstalled() = default;
  cInstalled(const cInstalled&) = delete;
  cInstalled& operator=(const cInstalled&) = delete;

  // null puts the defaults back. The implementation must outlive its use.
  void Install(TInterface* pImpl) { m_pImpl.store(pImpl ? pImpl : &m_Default); }
  TInterface& Get() const { return *m_pImpl.load(); }

 private:
  TInterface m_Default;
  std::atomic<TInterface*> m_pImpl{&m_Default};
};
