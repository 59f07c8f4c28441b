{ Each kind of host object a script can fill, filled until the run's
  memory limit stops it; each is freed again, so the next one has room. }
var
  s: string;
  i: Integer;
  l: TStringList;
  p: TList;
  m: TMemoryStream;
  x: TscXMLItem;
begin
  s := 'x';
  for i := 1 to 16 do s := s + s;
  l := TStringList.Create;
  try for i := 1 to 1000 do l.Add(s) except WriteLn('TStringList ' + ExceptionClassName) end;
  l.Free;
  p := TList.Create;
  try for i := 1 to 10000000 do p.Add(nil) except WriteLn('TList ' + ExceptionClassName) end;
  p.Free;
  m := TMemoryStream.Create;
  try for i := 1 to 1000 do m.Write(s, Length(s)) except WriteLn('TMemoryStream ' + ExceptionClassName) end;
  m.Free;
  x := TscXMLItem.Create;
  try for i := 1 to 1000 do x.Add.Prop['a'] := s except WriteLn('TscXMLItem ' + ExceptionClassName) end;
  x.Free;
  l := TStringList.Create;
  l.Add(s);
  WriteLn(l.Count);
  l.Free;
end.
