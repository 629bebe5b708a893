# Which folder of src/ may include which: each layer only from those below it.
# Run as a test (cmake -P); it names every include that breaks the direction.
#   model    <- nothing of ours but itself
#   platform <- model
#   extras   <- model, platform
#   windows  <- model, platform, extras
#   view     <- model (the view core: no toolkit, no platform header either)
#   frontend <- model, platform, view (never windows or extras: it draws any window)
set(src ${CMAKE_CURRENT_LIST_DIR}/../src)
set(forbidden_model "platform|extras|windows|frontend|app")
set(forbidden_platform "extras|windows|frontend|app")
set(forbidden_extras "windows|frontend|app")
set(forbidden_windows "frontend|view|app")
set(forbidden_view "platform|extras|windows|frontend|app")
# Nor does the view core include a toolkit's or a window system's header.
set(forbidden_system_view "Q[A-Za-z]*|windows\\.h|commctrl\\.h|X11/|xcb/")
set(forbidden_frontend "extras|windows|app")
set(faults "")
foreach(layer model platform extras windows view frontend)
  file(GLOB_RECURSE files ${src}/${layer}/*.h ${src}/${layer}/*.cpp)
  foreach(f ${files})
    set(pattern "^[ \t]*#[ \t]*include[ \t]*(\"(${forbidden_${layer}})/")
    if(DEFINED forbidden_system_${layer})
      string(APPEND pattern "|<(${forbidden_system_${layer}}))")
    else()
      string(APPEND pattern ")")
    endif()
    file(STRINGS ${f} lines REGEX "${pattern}")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${src}/.. ${f})
      string(APPEND faults "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes against the layers' direction:\n${faults}")
endif()
message(STATUS "every include follows the layers' direction")
