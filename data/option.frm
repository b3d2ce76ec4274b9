@ The settings form. Every label has one capital letter: Ctrl with that
@ letter jumps to its field. Lines starting with @ are not shown.
 farby výberov a žalúzií             prehliadač a fax
   pozadie Rámu......... $(:POMEST)    prehLiadač - pozadie...... $(:PTLAC)
   Text rámu............ $(:FOMEST)    prehliadač - Farba........ $(:FTLAC)
   pozadie riadKov...... $(:PNMEST)  zákazky
   text riadkOv......... $(:FNMEST)    Doba dodania (dni)........ $(:DOBA_DOD)
   pozadie Výberu....... $(:PVMEST)    Zákazky - tabuľka......... $(:ZALU_FOR)
   text výBeru.......... $(:FVMEST)    Poradie políčok........... $(:PORADIE)
 farby formulárov                      počet rIadkov žalúzií..... $(:POC_FZAL)
   Pozadie rámu......... $(:POZALU)  zostavy a fax
   teXt rámu............ $(:FOZALU)    zoStava - šablóna......... $(:ZOST_FOR)
   pozadie hodNôt....... $(:PNZALU)    kumulácia - šablóna (J)... $(:KUMU_FOR)
   text hodnôT.......... $(:FNZALU)    fax - šírka listu (W)..... $(:FAX_SIR)
   pozadie Aktívneho.... $(:PVZALU)    dĺžka strany (Y).......... $(:FAX_DLZ)
   text aktívnEho....... $(:FVZALU)    fax - Typ listu (1/2)..... $(:FAX_TYP)
 farby pomocníka                       ľavý okraj tlače (M)...... $(:LAV_KRAJ)
   pozadie zvýraz. (G).. $(:PVHELP)  odmeny
   text zvýraz. (H)..... $(:FVHELP)    Dealer za zákazku......... $(:CEN_DEA)
   pozadie pomoCníka.... $(:PNHELP)    meranie za m2 (Q)......... $(:CEN_MER)
   Text pomocníka....... $(:FNHELP)    montáž za kUs............. $(:CEN_MON)
                                       Koniec s otázkou (n = bez) $(:KONIEC)
