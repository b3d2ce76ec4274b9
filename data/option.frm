@ The settings form. Ctrl with the one capital letter of a label jumps to its
@ field; Up and Down go from field to field, row by row and left to right.
@ A terminal sends Ctrl+H, I, J and M as Backspace, Tab and Enter, which leaves
@ 22 letters for 32 fields, so ten fields have no letter and only Up and Down
@ reach them: the frame and row colours of the lists (POMEST, FOMEST, PNMEST,
@ FNMEST), the frame colours and the text colours of the values and of the
@ active field of the forms (POZALU, FOZALU, FNZALU, FVZALU) and the two text
@ colours of the help (FVHELP, FNHELP). Lines starting with @ are not shown.
 farby výberov a žalúzií             prehliadač a fax
   pozadie rámu......... $(:POMEST)    prehLiadač - pozadie...... $(:PTLAC)
   text rámu............ $(:FOMEST)    prehliadač - Farba........ $(:FTLAC)
   pozadie riadkov...... $(:PNMEST)  zákazky
   text riadkov......... $(:FNMEST)    Doba dodania (dni)........ $(:DOBA_DOD)
   pozadie Výberu....... $(:PVMEST)    Zákazky - tabuľka......... $(:ZALU_FOR)
   text výBeru.......... $(:FVMEST)    Poradie políčok........... $(:PORADIE)
 farby formulárov                      počet Riadkov žalúzií..... $(:POC_FZAL)
   pozadie rámu......... $(:POZALU)  zostavy a fax
   text rámu............ $(:FOZALU)    zoStava - šablóna......... $(:ZOST_FOR)
   pozadie hodNôt....... $(:PNZALU)    kUmulácia - šablóna....... $(:KUMU_FOR)
   text hodnôt.......... $(:FNZALU)    faX - šírka listu......... $(:FAX_SIR)
   pozadie Aktívneho.... $(:PVZALU)    dĺžka strany (Y).......... $(:FAX_DLZ)
   text aktívneho....... $(:FVZALU)    fax - Typ listu (1/2)..... $(:FAX_TYP)
 farby pomocníka                       ľavý Okraj tlače.......... $(:LAV_KRAJ)
   pozadie zvýraz. (G).. $(:PVHELP)  odmeny
   text zvýraznenia..... $(:FVHELP)    dealer za zákazku (E)..... $(:CEN_DEA)
   pozadie pomoCníka.... $(:PNHELP)    meranie za m2 (Q)......... $(:CEN_MER)
   text pomocníka....... $(:FNHELP)    montáž za kus (W)......... $(:CEN_MON)
                                       Koniec s otázkou (n = bez) $(:KONIEC)
