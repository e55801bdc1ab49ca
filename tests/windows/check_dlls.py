"""Reads the Windows DLLs back: exports, export names, imports and version resource.

The identity comes from the environment (QUORVEL_PRODUCT_NAME, ...)."""
import os
import sys

import pefile

SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll", "wininet.dll",
    "winmm.dll", "ws2_32.dll", "wsock32.dll",
}
NAME = os.environ["QUORVEL_PRODUCT_NAME"]
VERSION = os.environ["QUORVEL_VERSION"]
DESCRIPTION = os.environ["QUORVEL_DESCRIPTION"]
EXPORTS = {
    f"{NAME}.vst3": ["ExitDll", "GetPluginFactory", "InitDll"],
    f"{NAME}.aaxdll": ["ACFCanUnloadNow", "ACFGetClassFactory", "ACFGetSDKVersion", "ACFRegisterComponent",
                             "ACFRegisterPlugin", "ACFShutdown", "ACFStartup"],
    f"{NAME}.clap": ["clap_entry"],
}
STRINGS = {"CompanyName": os.environ["QUORVEL_COMPANY_NAME"], "FileDescription": NAME,
           "FileVersion": VERSION, "ProductName": NAME, "ProductVersion": VERSION}
# The DLLs the installer ships, which carry no symbols or debug sections.
SHIPPED = {f"{NAME}.vst3", f"{NAME}.clap"}

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


for path in sys.argv[1:]:
    name = path.replace("\\", "/").split("/")[-1]
    pe = pefile.PE(path)
    expect(pe.FILE_HEADER.Machine == 0x8664, f"{name}: not x64")
    expect(pe.is_dll(), f"{name}: not a DLL")

    exports = sorted(e.name.decode() for e in pe.DIRECTORY_ENTRY_EXPORT.symbols)
    expect(exports == EXPORTS[name], f"{name}: exports {exports}")
    expect(pe.DIRECTORY_ENTRY_EXPORT.name.decode() == name, f"{name}: export name {pe.DIRECTORY_ENTRY_EXPORT.name}")

    imports = sorted(i.dll.decode().lower() for i in pe.DIRECTORY_ENTRY_IMPORT)
    expect(set(imports) <= SYSTEM_DLLS, f"{name}: imports beyond Windows' own: {set(imports) - SYSTEM_DLLS}")

    fixed = pe.VS_FIXEDFILEINFO[0]
    file_version = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
                    fixed.FileVersionLS & 0xFFFF)
    product_version = (fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF, fixed.ProductVersionLS >> 16,
                       fixed.ProductVersionLS & 0xFFFF)
    expect(file_version == (*map(int, VERSION.split(".")), 0), f"{name}: file version {file_version}")
    expect(product_version == file_version, f"{name}: product version {product_version}")
    if name in SHIPPED:
        debug = [section.Name.rstrip(b"\0").decode() for section in pe.sections
                 if section.Name.startswith(b".debug") or section.Name.startswith(b"/")]
        expect(pe.FILE_HEADER.NumberOfSymbols == 0 and not debug,
               f"{name}: {pe.FILE_HEADER.NumberOfSymbols} symbols, sections {debug}")

    tables = [table for info in pe.FileInfo[0] if hasattr(info, "StringTable") for table in info.StringTable]
    expect(len(tables) == 1 and tables[0].LangID.decode().upper() == "040904E4", f"{name}: string tables")
    entries = {k.decode(): v.decode() for k, v in tables[0].entries.items()} if tables else {}
    expect(entries == STRINGS, f"{name}: strings {entries}")
    print(f"{name}: exports {exports}; imports {imports}; file version {file_version}; "
          f"product version {product_version}; strings {entries}")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
