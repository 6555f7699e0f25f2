# The web page's module, built by its own build tree for wasm32-wasi (web/CMakeLists.txt) and
# built into tremalux_picture as a resource with the page's script, styles and template.
include(ExternalProject)
set(TREMALUX_PAGE_MODULE ${CMAKE_BINARY_DIR}/web/tremalux-page.wasm)
ExternalProject_Add(tremalux_page_module
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/web
  BINARY_DIR ${CMAKE_BINARY_DIR}/web
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/web/wasm32-wasi.cmake -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 4
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TREMALUX_PAGE_MODULE}
  USES_TERMINAL_BUILD ON)

function(tremalux_add_page_resources target)
  set(page ${PROJECT_SOURCE_DIR}/web/page)
  set(files ${page}/page.html ${page}/page.css ${page}/wasi.js ${page}/module.js ${page}/worker.js ${page}/page.js)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  set_source_files_properties(${TREMALUX_PAGE_MODULE} PROPERTIES QT_RESOURCE_ALIAS tremalux-page.wasm GENERATED ON)
  qt_add_resources(${target} web PREFIX /web FILES ${files} ${TREMALUX_PAGE_MODULE})
  add_dependencies(${target} tremalux_page_module)
endfunction()
