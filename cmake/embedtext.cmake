# Writes the text file IN into the C++ source OUT as the character array qor::NS::NAME.
file(READ ${IN} _text)
file(WRITE ${OUT} "namespace qor::${NS} {\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"qorform(${_text})qorform\";\n}\n")
