# Copies the kit maps and their sample folder from FROM into TO.
file(GLOB maps "${FROM}/*.txt" "${FROM}/*.smps")
file(COPY ${maps} DESTINATION "${TO}")
if(EXISTS "${FROM}/Kits")
    file(COPY "${FROM}/Kits" DESTINATION "${TO}")
endif()
