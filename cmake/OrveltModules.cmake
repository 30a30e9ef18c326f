# Two precompiled headers, each built once and reused by every target of its
# kind: one per target cost 150 MB (core) or 350 MB (windows) of build folder
# apiece. The reusing targets compile with the same flags, Qt's position-
# independent code included.
function(orvelt_shared_pch name header)
  set(stub ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Only here so that the shared precompiled header has a target.\n")
  endif()
  add_library(${name} OBJECT ${stub})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${header})
endfunction()
orvelt_shared_pch(orvelt_pch ${PROJECT_SOURCE_DIR}/src/pch.h Qt6::Core)
orvelt_shared_pch(orvelt_pch_ui ${PROJECT_SOURCE_DIR}/src/pch_ui.h Qt6::Widgets)

# One static library per source folder; the folder's *.cpp files are picked up
# by themselves, so adding a file needs no edit here.
#
#   orvelt_module(NAME DIR [UI] [SUBDIRS ...] LINKS ...)
function(orvelt_module name dir)
  cmake_parse_arguments(M "UI" "" "SUBDIRS;LINKS" ${ARGN})
  set(globs ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  foreach(sub IN LISTS M_SUBDIRS)
    list(APPEND globs ${dir}/${sub}/*.cpp ${dir}/${sub}/*.h ${dir}/${sub}/*.qrc)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.qrc$")
  if(NOT sources)
    # A folder not filled yet still answers to its name.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${M_LINKS})
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${M_LINKS})
  if(M_UI)
    target_precompile_headers(${name} REUSE_FROM orvelt_pch_ui)
  else()
    target_precompile_headers(${name} REUSE_FROM orvelt_pch)
  endif()
endfunction()

# One GoogleTest binary per test folder, registered with CTest. UI binaries
# start a QApplication (offscreen); the others a QCoreApplication.
#
#   orvelt_test(FOLDER [UI] LINKS ...)
function(orvelt_test folder)
  cmake_parse_arguments(T "UI" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "test_${folder}")
  add_executable(${target} ${sources})
  if(ORVELT_UNITY_TESTS)
    # Each file is read as if it were a header of the batch, so a fixture in
    # an unnamed namespace would warn in every test derived from it.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(T_UI)
    target_link_libraries(${target} PRIVATE orvelt_testmain_ui)
    target_precompile_headers(${target} REUSE_FROM orvelt_pch_ui)
  else()
    target_link_libraries(${target} PRIVATE orvelt_testmain)
    target_precompile_headers(${target} REUSE_FROM orvelt_pch)
  endif()
  target_link_libraries(${target} PRIVATE orvelt_testsupport ${T_LINKS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    # One value each: a list here would shift the pairs and drop the time
    # limit (the source folder reaches the tests as a compile definition).
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 900)
endfunction()
