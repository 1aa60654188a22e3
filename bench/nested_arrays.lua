-- iterations: 10000000
local a = {}
for j = 0, 999 do a[j] = 0 end
for k = 1, 10000 do
  for j = 0, 999 do
    a[j] = a[j] + j
  end
end
print(a[999])
