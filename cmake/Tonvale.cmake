# Helpers shared by every folder's CMakeLists.txt.

# tonvale_online_module_beside(TARGET)
# The online module is looked for beside the running executable only: a test or benchmark that
# goes online in-process gets a link to the build's module in its own folder, made once per
# folder.
function(tonvale_online_module_beside target)
  if(NOT TARGET tonvale_online_module)
    return()
  endif()
  get_property(link_target DIRECTORY PROPERTY TONVALE_ONLINE_MODULE_LINK)
  if(NOT link_target)
    file(RELATIVE_PATH folder "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    string(MAKE_C_IDENTIFIER "online_module_in_${folder}" link_target)
    set(link "${CMAKE_CURRENT_BINARY_DIR}/$<TARGET_FILE_NAME:tonvale_online_module>")
    add_custom_target(${link_target}
      COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE:tonvale_online_module>" "${link}"
      VERBATIM)
    add_dependencies(${link_target} tonvale_online_module)
    set_property(DIRECTORY PROPERTY TONVALE_ONLINE_MODULE_LINK ${link_target})
  endif()
  add_dependencies(${target} ${link_target})
endfunction()

# tonvale_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABELS l...])
# A GoogleTest executable whose cases become separate CTest tests. Tests run with a private
# data folder under the build tree and the build's assets folder.
function(tonvale_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tonvale_platform)
  # Small helpers every area's tests share (a temporary folder, ...).
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  tonvale_online_module_beside(${name})
  # One value per property: a ';' inside a value would split the property list.
  set(props ENVIRONMENT "TONVALE_ASSETS_DIR=${TONVALE_ASSETS_DIR}"
            ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# tonvale_bench(NAME SOURCES a.cpp LIBS lib...)
function(tonvale_bench name)
  if(NOT TONVALE_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark tonvale_platform)
  tonvale_online_module_beside(${name})
endfunction()
