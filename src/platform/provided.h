#pragma once
// A service a lower folder uses and a later folder provides: the folder that
// needs it declares an interface and an accessor; the program installs the
// provider once at start-up (src/installation.cpp), tests install their own.
// Until one is installed the fallback answers, doing the least that keeps a
// window working (no copies, no targets, nothing shown).

#include <memory>
#include <type_traits>

namespace orvelt {

template <class Interface, class Fallback>
class Provided {
  static_assert(std::is_base_of_v<Interface, Fallback>);

 public:
  Interface &get() { return m_installed ? *m_installed : m_fallback; }
  // Null puts the fallback back.
  void install(std::unique_ptr<Interface> provider) { m_installed = std::move(provider); }
  bool installed() const { return m_installed != nullptr; }

 private:
  Fallback m_fallback;
  std::unique_ptr<Interface> m_installed;
};

// Installs a provider for one scope through its folder's setter and puts the
// fallback back after it (tests).
template <class Interface>
class ProvidedScope {
 public:
  using Setter = void (*)(std::unique_ptr<Interface>);
  ProvidedScope(Setter set, std::unique_ptr<Interface> provider) : m_set(set) {
    m_set(std::move(provider));
  }
  ~ProvidedScope() { m_set(nullptr); }
  ProvidedScope(const ProvidedScope &) = delete;
  ProvidedScope &operator=(const ProvidedScope &) = delete;

 private:
  Setter m_set;
};

}  // namespace orvelt
