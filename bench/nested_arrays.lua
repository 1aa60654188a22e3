local a = {}
for j = 0, 999 do a[j] = 0 end
local size = 10000 -- size
for k = 1, size do
  for j = 0, 999 do
    a[j] = a[j] + j
  end
end
print(a[999])
