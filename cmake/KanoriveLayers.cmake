# One folder is one library and one layer. A library reaches its own folder and the folders of the layers it
# links, and no other: each folder is seen through a directory of the build tree that holds only that folder,
# so an include across a forbidden edge does not compile. The table of allowed edges is tests/layers.py's.

# kanorive_layer(<folder> [USES <folders>...] [PUBLIC_LIBS <targets>...] [PRIVATE_LIBS <targets>...])
# makes the static library kanorive_<folder> of every .cpp and .h in <folder> but main.cpp.
function(kanorive_layer folder)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "USES;PUBLIC_LIBS;PRIVATE_LIBS")
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${folder}/main.cpp)
    set(target kanorive_${folder})
    add_library(${target} STATIC ${sources})
    kanorive_layer_include_dir(${folder} view)
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target} PUBLIC kanorive_options ${layer_PUBLIC_LIBS} PRIVATE ${layer_PRIVATE_LIBS})
    foreach(used IN LISTS layer_USES)
        target_link_libraries(${target} PRIVATE kanorive_${used})
    endforeach()
    # For the tests, which link a layer together with every layer its headers may include.
    set_property(GLOBAL PROPERTY KANORIVE_LAYER_USES_${folder} ${layer_USES})
endfunction()

# The directory that shows `folder` alone, as "<folder>/...".
function(kanorive_layer_include_dir folder out)
    set(view ${PROJECT_BINARY_DIR}/layers/${folder})
    if(NOT EXISTS ${view}/${folder})
        file(MAKE_DIRECTORY ${view})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    endif()
    set(${out} ${view} PARENT_SCOPE)
endfunction()
