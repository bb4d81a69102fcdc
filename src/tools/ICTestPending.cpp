// Stand-in for the shared selection until the device-list unit is merged.
int SelectedDeviceIndex = 0;
