# `cmake --install`: the engine's static libraries with a CMake package
# (find_package(Lark) gives Lark::engine, every layer in order), the public
# headers (the sources' and the generated bindings'), and, from their own
# folders, the client pelu, larkjsc and the client's boot scripts.
#
#   lark_install_engine(TARGETS...)
#     installs the libraries and the interface target given, exported as
#     Lark::<export name>, with the headers and the package files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

function(lark_install_engine)
  set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Lark")
  install(TARGETS ${ARGN} EXPORT LarkTargets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    OBJECTS DESTINATION "${CMAKE_INSTALL_LIBDIR}/lark-startup"
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
  install(EXPORT LarkTargets NAMESPACE Lark:: DESTINATION "${package_dir}")
  install(DIRECTORY "${CMAKE_SOURCE_DIR}/lark/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/lark"
    FILES_MATCHING PATTERN "*.h")
  install(DIRECTORY "${CMAKE_BINARY_DIR}/generated/lark/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/lark"
    FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
  configure_package_config_file("${CMAKE_SOURCE_DIR}/cmake/LarkConfig.cmake.in"
    "${CMAKE_BINARY_DIR}/LarkConfig.cmake" INSTALL_DESTINATION "${package_dir}"
    PATH_VARS CMAKE_INSTALL_DATADIR)
  write_basic_package_version_file("${CMAKE_BINARY_DIR}/LarkConfigVersion.cmake" VERSION 1.0
    COMPATIBILITY SameMajorVersion)
  install(FILES "${CMAKE_BINARY_DIR}/LarkConfig.cmake" "${CMAKE_BINARY_DIR}/LarkConfigVersion.cmake"
    "${CMAKE_SOURCE_DIR}/cmake/LarkDependencies.cmake" DESTINATION "${package_dir}")
endfunction()
