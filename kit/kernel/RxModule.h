// Modules and the dynamic linker. Every module of this kit is built into the program: the linker
// finds a module by name in the registry of built-in modules (the kit's own and the program's
// static module map) instead of loading a shared library.
#pragma once

#include "kit/kernel/RxDictionary.h"

class OdRxModule : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdRxModule)
  // Called when the module is loaded for the first time, and when its last load is undone.
  virtual void initApp() {}
  virtual void uninitApp() {}
  const OdString& moduleName() const { return m_name; }
  void setModuleName(const OdString& name) { m_name = name; }

 private:
  OdString m_name;
};
using OdRxModulePtr = OdSmartPtr<OdRxModule>;

using OdRxModuleCreator = OdRxModule* (*)();

class OdRxDynamicLinker : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdRxDynamicLinker)
  // Loads a module by name (the name may carry a file extension such as ".tx" or ".drx", which
  // is ignored). Loading a module again counts the loads and returns the same object. A name
  // that is not registered gives null when silent, and raises
  // OdError(eFileNotFound, "module <name>") otherwise.
  virtual OdRxModulePtr loadModule(const OdString& moduleName, bool silent = true);
  // Undoes one load; the module's uninitApp runs when its last load is undone. False when the
  // module is not loaded.
  virtual bool unloadModule(const OdString& moduleName);
  // The loaded module of that name, or null.
  virtual OdRxModulePtr getModule(const OdString& moduleName) const;
  virtual bool isModuleLoaded(const OdString& moduleName) const { return !getModule(moduleName).isNull(); }
  // Undoes every load (the kit's shut-down).
  virtual void unloadAll();

  // The registry of built-in modules. A creator may be null: the module is then an empty module
  // of that name (a name the program lists whose work the kit does elsewhere).
  void registerModule(const OdString& moduleName, OdRxModuleCreator creator);
  bool isModuleRegistered(const OdString& moduleName) const;

 private:
  struct Loaded {
    OdString name;
    OdRxModulePtr module;
    int loads = 0;
  };
  struct Registered {
    OdString name;
    OdRxModuleCreator creator = nullptr;
  };
  static OdString key(const OdString& moduleName);
  OdArray<Registered> m_registered;
  OdArray<Loaded> m_loaded;
};
using OdRxDynamicLinkerPtr = OdSmartPtr<OdRxDynamicLinker>;

// The process-wide linker.
OdRxDynamicLinker* odrxDynamicLinker();

// The program's static module map: the modules built into the program, by name.
struct OdRxStaticModuleEntry {
  const OdChar* name;
  OdRxModuleCreator create;  // null: the kit's built-in module of that name, or an empty module
};
// Registers every entry up to the one with a null name.
void odrxInitStaticModuleMap(const OdRxStaticModuleEntry* entries);

#define ODRX_BEGIN_STATIC_MODULE_MAP() static const OdRxStaticModuleEntry odrxStaticModuleMap[] = {
#define ODRX_DEFINE_STATIC_MODULE(moduleName) {moduleName, nullptr},
#define ODRX_DEFINE_STATIC_APPMODULE(moduleName, ModuleClass) \
  {moduleName, []() -> OdRxModule* { return new ModuleClass; }},
#define ODRX_END_STATIC_MODULE_MAP() \
  { nullptr, nullptr }               \
  }                                  \
  ;
#define ODRX_INIT_STATIC_MODULE_MAP() odrxInitStaticModuleMap(odrxStaticModuleMap)
