# The packages for users: `cmake --build <dir> --target package` makes one zip
# per module the build makes, each holding one plugin folder, Kestrin\, with
# that module's DLL, its own language files and a readme on installing it.
# The names say which FAR each is for, so that users cannot mistake them:
#   32-bit build: Kestrin-<version>-FAR1.7x-x86.zip  the 1.x module, kestrin.dll
#                 Kestrin-<version>-FAR3-x86.zip     the native module, kestrin3.dll
#   64-bit build: Kestrin-<version>-FAR3-x64.zip     the native module, kestrin3.dll
#                 Kestrin-<version>-FAR3-x64-OEM.zip  the 1.x module, kestrin.dll, for
#                                                    64-bit FAR 3 users who keep it
#                                                    (FAR 3 calls 1.x plugins "OEM")
# The native module is the one for FAR 3; the 1.x module's 32-bit zip also
# serves 32-bit FAR 3 users who keep that module.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(kestrin_package_arch x64)
  set(kestrin_legacy_package ${PROJECT_NAME}-${PROJECT_VERSION}-FAR3-x64-OEM)
  set(kestrin_legacy_for "64-bit FAR 3 through its support for 1.x (OEM) plugins, with a 64-bit Oracle client")
  set(kestrin_native_for "64-bit FAR 3, with a 64-bit Oracle client")
else()
  set(kestrin_package_arch x86)
  set(kestrin_legacy_package ${PROJECT_NAME}-${PROJECT_VERSION}-FAR1.7x-x86)
  set(kestrin_legacy_for "FAR 1.7x (and 32-bit FAR 3 through its support for 1.x plugins), with a 32-bit Oracle client")
  set(kestrin_native_for "32-bit FAR 3, with a 32-bit Oracle client")
endif()
set(kestrin_native_package ${PROJECT_NAME}-${PROJECT_VERSION}-FAR3-${kestrin_package_arch})

# The package names every readme's table gives.
set(kestrin_zip_far17 ${PROJECT_NAME}-${PROJECT_VERSION}-FAR1.7x-x86.zip)
set(kestrin_zip_far3_x86 ${PROJECT_NAME}-${PROJECT_VERSION}-FAR3-x86.zip)
set(kestrin_zip_far3_x64 ${PROJECT_NAME}-${PROJECT_VERSION}-FAR3-x64.zip)
set(kestrin_zip_far3_x64_oem ${PROJECT_NAME}-${PROJECT_VERSION}-FAR3-x64-OEM.zip)
# The native module's GUID, which names its file in FAR 3's settings store
# (upper case, without braces); check-package.sh checks it against the module.
set(kestrin_native_guid 2F33E5CF-53B9-4072-BBAC-3BD7F5C86CED)

set(kestrin_plugin_folder Kestrin)

install(TARGETS kestrin_module
        RUNTIME DESTINATION ${kestrin_plugin_folder} COMPONENT legacy
        LIBRARY DESTINATION ${kestrin_plugin_folder} COMPONENT legacy)
file(GLOB kestrin_language_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lang/*.lng)
install(FILES ${kestrin_language_files} DESTINATION ${kestrin_plugin_folder} COMPONENT legacy)

install(TARGETS kestrin_native_module
        RUNTIME DESTINATION ${kestrin_plugin_folder} COMPONENT native
        LIBRARY DESTINATION ${kestrin_plugin_folder} COMPONENT native)
file(GLOB kestrin_native_language_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lang/far3/*.lng)
install(FILES ${kestrin_native_language_files} DESTINATION ${kestrin_plugin_folder}
        COMPONENT native)

# Windows line ends, so that every editor on the user's side shows them right.
set(kestrin_package_for ${kestrin_legacy_for})
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageReadme.txt.in
               ${CMAKE_BINARY_DIR}/package/legacy/ReadMe.txt @ONLY NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/package/legacy/ReadMe.txt
        DESTINATION ${kestrin_plugin_folder} COMPONENT legacy)
set(kestrin_package_for ${kestrin_native_for})
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageReadmeFar3.txt.in
               ${CMAKE_BINARY_DIR}/package/native/ReadMe.txt @ONLY NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/package/native/ReadMe.txt
        DESTINATION ${kestrin_plugin_folder} COMPONENT native)

# The DLLs carry their runtimes (linked statically): nothing else goes in.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS_SKIP ON)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${kestrin_package_arch})
# One zip per module.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL legacy native)
set(CPACK_ARCHIVE_LEGACY_FILE_NAME ${kestrin_legacy_package})
set(CPACK_ARCHIVE_NATIVE_FILE_NAME ${kestrin_native_package})
# Each zip opens onto the plugin folder itself, ready to drop into Plugins\.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Users get the DLLs without their symbol tables.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
