@ The installation plan of the demo installation (setting ZOST_FOR): the
@ form printed for each order by F3 of the Reports menu.
@ Each value is printed at its full width from one column right of its
@ placeholder's "$", over whatever the template holds there, so a
@ placeholder right after its label leaves one blank between them.
@ Lines starting with @ are not printed.
─────────────────────────────────────────────────────────────────────────────
Zákazka$(:POR_CIS) nákup$(:NAKUP)    lehota$(:LEHOTA)   doplatok$(:DOPLATKY)
Zákazník$(:MENO)                         tel.  $(:TELEFON)
Ulica   $(:ULICA)                        mesto $(:OBEC)
Montáž  $(:SSTVRT)                             $(:SMESTO)
Montéri $(:MM1)               $(:MM2)               $(:MM3)
Poznámka$(:POZNAMKA)
