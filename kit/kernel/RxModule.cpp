/*
 * Keeps a table of built-in modules and a list of the loaded ones, and runs each module's start
 * and stop calls. Names pass through key() before they are compared or registered, so the
 * different spellings of a module name meet in one entry. loadModule creates a module on its first
 * load and counts further loads; unloadModule counts down, while unloadAll ignores the counts.
 */
#include "kit/kernel/RxModule.h"

#include <algorithm>

ODRX_DEFINE_MEMBERS(OdRxModule, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdRxDynamicLinker, OdRxObject, L"")

OdString OdRxDynamicLinker::key(const OdString& moduleName) {
  OdString k(moduleName);
  k.trim();
  // A path or an extension names the same built-in module.
  int slash = std::max(k.reverseFind(L'/'), k.reverseFind(L'\\'));
  if (slash >= 0) k = k.mid(slash + 1);
  // (".txv" is part of a registered name, "WinBitmap.txv", and stays.)
  static const OdChar* const kExtensions[] = {L".tx", L".drx", L".dll", L".so", L".dbx"};
  for (const OdChar* ext : kExtensions) {
    OdString e(ext);
    // At most one extension is removed, and the length test leaves a name that is nothing but an
    // extension: "bin/Foo.tx" gives "Foo", ".tx" stays ".tx".
    if (k.getLength() > e.getLength() && k.right(e.getLength()).iCompare(e) == 0) {
      k = k.left(k.getLength() - e.getLength());
      break;
    }
  }
  return k;
}

void OdRxDynamicLinker::registerModule(const OdString& moduleName, OdRxModuleCreator creator) {
  OdString k = key(moduleName);
  for (Registered& r : m_registered)
    if (r.name.iCompare(k) == 0) {
      // A null creator leaves the earlier one in place, so listing a module by name alone doesn't
      // disable it.
      if (creator) r.creator = creator;
      return;
    }
  m_registered.append(Registered{k, creator});
}

bool OdRxDynamicLinker::isModuleRegistered(const OdString& moduleName) const {
  OdString k = key(moduleName);
  for (const Registered& r : m_registered)
    if (r.name.iCompare(k) == 0) return true;
  return false;
}

OdRxModulePtr OdRxDynamicLinker::loadModule(const OdString& moduleName, bool silent) {
  OdString k = key(moduleName);
  for (Loaded& l : m_loaded)
    if (l.name.iCompare(k) == 0) {
      ++l.loads;
      return l.module;
    }
  const Registered* reg = nullptr;
  for (const Registered& r : m_registered)
    if (r.name.iCompare(k) == 0) reg = &r;
  if (!reg) {
    if (silent) return OdRxModulePtr();
    throw OdError(eFileNotFound, OdString(L"module ") + moduleName);
  }
  OdRxModulePtr module;
  if (reg->creator) module = OdRxModulePtr(reg->creator());
  // Reached with no creator, or with one that returned null.
  if (module.isNull()) module = OdRxModulePtr(new OdRxModule);
  // Named before initApp so that initApp can already read moduleName().
  module->setModuleName(reg->name);
  module->initApp();
  // Listed only after initApp: modules that initApp loads stand earlier in the list, and unloadAll
  // stops them after this one.
  m_loaded.append(Loaded{reg->name, module, 1});
  return module;
}

bool OdRxDynamicLinker::unloadModule(const OdString& moduleName) {
  OdString k = key(moduleName);
  for (unsigned i = 0; i < m_loaded.size(); ++i)
    if (m_loaded[i].name.iCompare(k) == 0) {
      if (--m_loaded[i].loads == 0) {
        // This reference keeps the module alive through uninitApp once the list has let go of it.
        OdRxModulePtr module = m_loaded[i].module;
        m_loaded.removeAt(i);
        module->uninitApp();
      }
      return true;
    }
  return false;
}

OdRxModulePtr OdRxDynamicLinker::getModule(const OdString& moduleName) const {
  OdString k = key(moduleName);
  for (const Loaded& l : m_loaded)
    if (l.name.iCompare(k) == 0) return l.module;
  return OdRxModulePtr();
}

void OdRxDynamicLinker::unloadAll() {
  // Last loaded first, as modules may use the ones loaded before them.
  while (!m_loaded.isEmpty()) {
    OdRxModulePtr module = m_loaded.last().module;
    m_loaded.removeLast();
    module->uninitApp();
  }
}

OdRxDynamicLinker* odrxDynamicLinker() {
  // Never deleted, and its addRef and release do nothing, so smart pointers to it can't destroy
  // it.
  static OdStaticRxObject<OdRxDynamicLinker>* linker = new OdStaticRxObject<OdRxDynamicLinker>;
  return linker;
}

void odrxInitStaticModuleMap(const OdRxStaticModuleEntry* entries) {
  for (; entries && entries->name; ++entries) odrxDynamicLinker()->registerModule(entries->name, entries->create);
}
