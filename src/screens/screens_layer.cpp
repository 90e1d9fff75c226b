// Every screen of the application, one file per screen family.
