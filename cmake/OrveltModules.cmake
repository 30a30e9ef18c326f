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
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch_ui.h)
  else()
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)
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
  if(T_UI)
    target_link_libraries(${target} PRIVATE orvelt_testmain_ui)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch_ui.h)
  else()
    target_link_libraries(${target} PRIVATE orvelt_testmain)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)
  endif()
  target_link_libraries(${target} PRIVATE orvelt_testsupport ${T_LINKS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVELT_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               TIMEOUT 900)
endfunction()
