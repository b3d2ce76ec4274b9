{ Prints the value of each 6-byte real given as 12 hex digits (byte 0 first),
  as Free Pascal's own Real48 conversion reads it. }
program real48_decode;
{$mode objfpc}
uses SysUtils;
var
  i, j: Integer;
  r: Real48;
  s: string;
begin
  for i := 1 to ParamCount do
  begin
    s := ParamStr(i);
    for j := 0 to 5 do
      r[j] := StrToInt('$' + Copy(s, 2 * j + 1, 2));
    WriteLn(FloatToStrF(Real2Double(r), ffGeneral, 17, 0, DefaultFormatSettings));
  end;
end.
